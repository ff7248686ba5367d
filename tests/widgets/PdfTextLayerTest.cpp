// The names a printed PDF gives its characters are put right only where the PDF is as the
// writer makes it: anything else is written as it came; a glyph the record cannot tell keeps
// the writer's name alone.
#include "PdfTextLayer.h"
#include "PdfWords.h"
#include "PrintedText.h"
#include "TestDir.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <gtest/gtest.h>

TEST(PdfTextLayer, LeavesWhatItCannotReadAsItCame) {
    QTextLayout layout(QString::fromUtf8("𠮷野家"), QGuiApplication::font());
    layout.beginLayout();
    layout.createLine().setLineWidth(1000);
    layout.endLayout();
    PdfTextLayer layer;
    layer.Record(layout);
    const QByteArray inputs[] = {
        "",
        "not a PDF at all",
        "%PDF-1.4\n1 0 obj\n<< /Length 4 >>\nstream\n/CMapName /Adobe-Identity-UCS def\nendstream\nendobj\n",
        "%PDF-1.4\nxref\n0 3\n0000000000 65535 f \nstartxref\n9\n%%EOF\n", // a table cut short
        "%PDF-1.4\nstartxref\n999999\n%%EOF\n",                            // pointing past the end
    };
    for (const QByteArray& pdf : inputs)
        EXPECT_EQ(layer.Completed(pdf), pdf) << pdf.constData();
}

// Lines drawn without being recorded (here the middle one) leave the record's numbers of
// their font wrong from there on: those glyphs keep the writer's own names, and every glyph
// the record agrees on is named from it still (the joined "ffi" as its three letters), the
// font never given up whole for them.
TEST(PdfTextLayer, GlyphsItCannotTellKeepTheWritersNamesAndTheOthersAreNamed) {
    TestDir dir;
    const QString path = dir.file("partly.pdf");
    QByteArray pdf;
    PdfTextLayer layer;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        const QFont font(QStringLiteral("DejaVu Sans"), 12);
        double y = 200;
        for (const auto& [text, recorded] :
             {std::pair("office coffee", true), std::pair("xyz", false), std::pair("fun", true)}) {
            PrintedText line(QString::fromLatin1(text), font, &writer);
            line.Draw(painter, QRectF(200, y, 8000, 1000), Qt::AlignLeft, recorded ? &layer : nullptr);
            y += line.Height() * 2;
        }
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(layer.Completed(pdf));
    file.close();
    EXPECT_EQ(PdfDrawnText(path).toStdString(), "officecoffeexyzfun");
}

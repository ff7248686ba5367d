// The names a printed PDF gives its characters are put right only where the PDF is as the
// writer makes it: anything else is written as it came.
#include "PdfTextLayer.h"

#include <QGuiApplication>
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

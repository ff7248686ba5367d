// Stored answers of a file written elsewhere, whose answer groups hold fewer items than
// there are terminals, stay on their trials through the window's saves.
#include "EditorFixture.h"
#include "FindControl.h"
#include "SaveProject.h"

#include "Cproject.h"
#include "Ctmvfile.h"
#include "EntryText.h"
#include "TestDir.h"

#include <QDir>

// Fixture helpers: build a project whose one stored result carries a chosen RESPONSE key, open it
// through the window, and read that key back from a saved archive.
class StoredAnswersTest : public EditorTest {
protected:
    // A project with one stored result of `terminals` subjects whose RESPONSE key is then
    // rewritten to `response`, as another program may write it.
    QString WriteProject(int terminals, const QString& response) {
        const QString path = root->file(QStringLiteral("answers.tmv"));
        CProject p;
        EXPECT_TRUE(p.New());
        p.SetMethod(3);
        p.GetGeneral()->title = QStringLiteral("Answers");
        p.GetExperimentParameter()->GetCategory()->buttonLabels = {QStringLiteral("yes"),
                                                                   QStringLiteral("no")};
        EXPECT_TRUE(p.SetStimulusCount(1));
        CSchedule* schedule = p.AddSchedule(nullptr);
        schedule->name = QStringLiteral("Main");
        // The schedule has three trials, and each subject gets a placeholder answer that the
        // rewrite below replaces, so only the given RESPONSE text reaches the file.
        schedule->SetTrialCount(3);
        schedule->SetStimulusCount(1);
        CResponse* result = p.AddResponse();
        result->date = 46000.5;
        result->schedule = *schedule;
        for (int t = 0; t < terminals; ++t) {
            CTerminalResponse subject;
            subject.id = 10 + t;
            subject.id2 = 0;
            subject.answers = {QStringLiteral("x")};
            result->terminalResponses.push_back(subject);
        }
        p.SetFileName(path);
        EXPECT_TRUE(p.Save());

        // The archive is unpacked into a scratch folder, its result entry RSP0000.INI edited, and
        // packed back over the same path.
        TestDir dir;
        const QString folder = dir.file(QStringLiteral("entries"));
        CTmvFile tmv;
        tmv.SetExtensions({QStringLiteral("INI"), QStringLiteral("WAV"), QStringLiteral("TXT")});
        EXPECT_TRUE(tmv.Unpack(path, folder));
        const QString entry = folder + QStringLiteral("/RSP0000.INI");
        QString text = ReadEntryText(entry);
        // The leading newline anchors the match to the start of a line, so a key that merely ends
        // in RESPONSE= is not hit.
        const qsizetype at = text.indexOf(QStringLiteral("\nRESPONSE="));
        EXPECT_GE(at, 0) << text.toStdString();
        const qsizetype end = text.indexOf(QLatin1Char('\n'), at + 1);
        // Replacement starts just after the newline at `at` and stops before the next one, so only
        // that line changes; e.g. at=100, end=130 replaces characters 101 to 129.
        text.replace(at + 1, end - at - 1, QStringLiteral("RESPONSE=") + response);
        EXPECT_TRUE(WriteEntry(entry, text));
        EXPECT_TRUE(tmv.Pack(folder, path, false));
        return path;
    }

    // The RESPONSE key of the saved project's stored result.
    static QString SavedResponse(const QString& path) {
        TestDir dir;
        CTmvFile tmv;
        if (!tmv.Unpack(path, dir.file(QStringLiteral("x"))))
            return QStringLiteral("<unreadable archive>");
        const QString text = ReadEntryText(dir.file(QStringLiteral("x/RSP0000.INI")));
        const qsizetype at = text.indexOf(QStringLiteral("\nRESPONSE="));
        if (at < 0)
            return QStringLiteral("<no RESPONSE>");
        // Start lies past the ten characters of "\nRESPONSE="; if no newline follows, the negative
        // length makes mid return the rest of the text.
        const qsizetype start = at + int(QStringLiteral("\nRESPONSE=").size());
        return text.mid(start, text.indexOf(QLatin1Char('\n'), start) - start);
    }

    // The ui stub answers the file dialog; the asserts end the case if the window did not take the
    // file or its single stored result.
    void Open(const QString& path) {
        ui->fileNames = {path};
        Trigger(Ctl<QAction>(*w, "actFileOpenPrj"));
        ASSERT_EQ(w->Project().GetFileName(), path);
        ASSERT_EQ(w->Project().GetResponseCount(), 1);
    }
};

TEST_F(StoredAnswersTest, ShortAnswerGroupsKeepEachAnswerOnItsTrialThroughSaveAndSaveAs) {
    NewProject(3);
    struct Case {
        int terminals;
        const char* stored;
        const char* saved; // unedited answers are saved as they were read
    };
    const Case cases[] = {
        {2, "1,2|3|4,5", "1,2|3|4,5"},
        {3, "1,2,3|4|5,6,7", "1,2,3|4|5,6,7"},
        {3, "1,2,3|4,5|6,7,8", "1,2,3|4,5|6,7,8"},
        {2, "a,b||c,d", "a,b||c,d"},
        {2, "1,2|3", "1,2|3"},
        {2, "1,2|3,4|5,6", "1,2|3,4|5,6"},
        {3, "1,2,3|", "1,2,3|"},
    };
    // The outer loop runs all seven cases with a plain save first, then again with Save As, each
    // case rewriting answers.tmv from scratch.
    for (const bool saveAs : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.stored) + (saveAs ? " Save As" : " Save"));
            const QString path = WriteProject(c.terminals, QString::fromLatin1(c.stored));
            Open(path);
            // An instruction edit marks the project changed so the save really writes, while the
            // stored answers stay unedited.
            EditInstruction();
            // Save As to a new file, so that no question about replacing one comes up.
            const QString saved = saveAs ? root->file(QStringLiteral("saved%1.tmv").arg(&c - cases)) : path;
            if (saveAs) {
                SaveProjectAs(*w, *ui, saved);
            } else {
                Trigger(Ctl<QAction>(*w, "actFileSavePrj"));
                ASSERT_TRUE(SaveEnded(*w));
            }
            // Neither the open nor the save may show any message.
            EXPECT_EQ(ShownTexts(), QStringList()) << ShownTexts().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(SavedResponse(saved).toStdString(), c.saved);
            // Cleared so the next case's check sees only its own messages.
            ui->messages.clear();
        }
    }
}

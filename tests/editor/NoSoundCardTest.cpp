// A first test on a machine without a sound card: ALSA's default device cannot be opened,
// so the WAV files dragged onto the stimulus list cannot be played. The user learns once
// which device it is, why it cannot be used and where to choose another; with "null"
// chosen there the same files are taken.
#include "AlsaTestHome.h"
#include "EditorFixture.h"
#include "FindControl.h"

#include "WavWriter.h"

#include <QMimeData>
#include <QUrl>

namespace {

class NoSoundCardTest : public EditorTest {
protected:
    void BeforeWindow() override {
        alsa = std::make_unique<AlsaTestHome>(AlsaTestHome::Default::NoSoundCard);
    }
    void TearDown() override {
        EditorTest::TearDown();
        alsa.reset();
    }

    QString Wav(const QString& name) {
        const QString path = files.file(name);
        EXPECT_TRUE(WriteWav(path, WavLayout::pcm(1, 44100, 16), PatternBytes(400)));
        return path;
    }

    // Drags the files from the desktop onto the first row of the list and lets go.
    bool Drop(const QStringList& paths) {
        StringGrid* grid = Ctl<StringGrid>(*w, "asgdStimulus");
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        data->setUrls(urls);
        return DragAlong(*data, {CellPoint(grid, 1, 0), CellPoint(grid, 1, 1)});
    }

    QStringList FileCells() const {
        StringGrid* grid = Ctl<StringGrid>(*w, "asgdStimulus");
        QStringList cells;
        for (int row = 1; row < grid->RowCount(); ++row)
            if (!grid->Cell(1, row).isEmpty())
                cells << grid->Cell(1, row);
        return cells;
    }

    std::unique_ptr<AlsaTestHome> alsa;
    TestDir files;
};

} // namespace

TEST_F(NoSoundCardTest, ADropNamesTheDeviceOnceAndTheNullDeviceTakesTheFiles) {
    NewProject(0);
    ASSERT_TRUE(w->outputDevice().UsesWaveOut()) << "no driver: the wave-out path";
    ASSERT_TRUE(w->outputDevice().Selection().deviceFormats.empty()) << "the default device cannot be opened";
    const QStringList wavs{Wav("tone440.wav"), Wav("tone880.wav")};

    struct Case {
        TextTable::Language language;
        QString text;
    };
    const Case cases[] = {
        {TextTable::Language::English,
         QStringLiteral("This device cannot play \"tone440.wav\", \"tone880.wav\".\n"
                        "The output device \"default\" cannot be opened or plays no sample rate (as on a "
                        "machine without a sound card).\n"
                        "Choose another output device in Tools > Option Settings > Play. On a machine "
                        "without sound, choose \"null\": it plays in silence.")},
        {TextTable::Language::Japanese,
         QStringLiteral("\"tone440.wav\", \"tone880.wav\" はこのデバイスでは再生できません。\n"
                        "出力デバイス「default」を開けないか、どのサンプリング周波数でも再生できません"
                        "（サウンドカードのない機器など）。\n"
                        "別の出力デバイスを ツール > オプション設定 > 再生 で選んでください。"
                        " 音の出ない機器では「null」を選ぶと無音で再生します。")},
    };
    for (const Case& c : cases) {
        TextTable::Instance().setLanguage(c.language);
        ui->messages.clear();
        ASSERT_TRUE(Drop(wavs));
        EXPECT_EQ(ShownTexts(), QStringList{c.text}) << "one message for the drop";
        EXPECT_EQ(FileCells(), QStringList()) << "nothing is taken";
        EXPECT_EQ(w->Project().GetStimuli()->GetCount(), 10);
    }
    TextTable::Instance().setLanguage(TextTable::Language::English);

    // Where the message says: Tools > Option Settings, tab Play, "null".
    ChooseOutputDevice(QStringLiteral("null"));
    w->Online().SetFullUser(true);
    ui->messages.clear();
    ASSERT_TRUE(Drop(wavs));
    EXPECT_EQ(ShownTexts(), QStringList());
    EXPECT_EQ(FileCells(), (QStringList{"tone440.wav", "tone880.wav"}));
}

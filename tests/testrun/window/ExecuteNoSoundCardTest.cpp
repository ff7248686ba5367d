// Run > Run Training on a machine without a sound card: the project's stimuli cannot be
// played on ALSA's default device, which cannot be opened. The refusal says which
// stimulus, which device and why, and where another device is chosen.
#include "ExecuteFixture.h"

namespace {

class ExecuteNoSoundCardTest : public ExecuteTest {
protected:
    void BeforeWindow() override {
        alsa = std::make_unique<AlsaTestHome>(AlsaTestHome::Default::NoSoundCard);
    }
};

} // namespace

TEST_F(ExecuteNoSoundCardTest, RunTrainingNamesTheDeviceAndWhereToChooseAnother) {
    MakeProject(1);
    ASSERT_TRUE(w->outputDevice().Selection().deviceFormats.empty()) << "the default device cannot be opened";
    ui->messages.clear();
    EXPECT_EQ(Start(), nullptr);
    EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral(
                                "There is no project which it can execute.\n"
                                "This device cannot play stimulus 3 \"three.wav\", stimulus 5 \"five.wav\".\n"
                                "The output device \"default\" cannot be opened or plays no sample "
                                "rate (as on a machine without a sound card).\n"
                                "Choose another output device in Tools > Option Settings > Play. On a "
                                "machine without sound, choose \"null\": it plays in silence.")});
    EXPECT_EQ(w->TestRunWindow(), nullptr);
    EXPECT_TRUE(Ctl<QAction>(*w, "actExecShow")->isEnabled());
}

// The main window's side of the stimulus card: filling it, taking over what it commits,
// following its playback, and the stimulus list's command that shows it.
#include "StimulusList.h"

#include "CardUnit.h"
#include "Cproject.h"
#include "EditorShared.h"
#include "MainWindowTexts.h"
#include "RunState.h"
#include "StringGrid.h"
#include "WaveHeaderBatch.h"

#include <QAction>
#include <QFileInfo>
#include <algorithm>

namespace {

const int kFileCol = 1;
const int kCommentCol = 2;

} // namespace

// Stimulus n (from 1) taken over from the card, then the card moves to next. A new file
// is copied while the window answers; the commit ends once its copy has been taken.
void StimulusList::CommitCard(int n, int next) {
    if (copyRun)
        return; // the card is held while a copy runs; a commit sent before that is late
    TfrmCard& card = *frmCard;
    StringGrid* grid = asgdStimulus;
    CStimuli* stimuli = context.Project().GetStimuli();
    bool changed = false;
    if (n >= 1 && n <= DataRows() && n <= stimuli->GetCount()) {
        SaveUndo();
        CStimulus& stimulus = (*stimuli)[n - 1];
        const CardStimulus shown = card.Shown();
        const QString& path = shown.dataFile;
        const QString& comment = shown.comment;
        changed = stimulus.comment != comment;
        grid->SetCell(kCommentCol, n, comment);
        stimulus.comment = comment;
        // A new file waits for the save that packs the copies (a commit sent before its hold).
        // A path that names no file registers nothing.
        if (path != stimulus.orgFileName && !saveHeld && QFileInfo(path).isFile()) {
            card.ShowRegistering(true);
            CopyForCard(n, path, [this, n, next, changed](bool taken) {
                if (frmCard)
                    frmCard->ShowRegistering(false);
                EndCommit(n, next, changed || taken);
            });
            return;
        }
    }
    EndCommit(n, next, changed);
}

void StimulusList::EndCommit(int n, int next, bool changed) {
    StringGrid* grid = asgdStimulus;
    const CStimuli* stimuli = context.Project().GetStimuli();
    const int rows = DataRows();
    if (n >= 1 && n <= rows && n <= stimuli->GetCount()) {
        // The row shows what the project holds now, whether or not the new file took; the
        // card follows below.
        const CStimulus& stimulus = (*stimuli)[n - 1];
        const bool registered = !stimulus.fileName.isEmpty();
        grid->SetCell(kFileCol, n, registered ? FileNamePart(stimulus.orgFileName) : QString());
        if (changed) {
            context.SetModified(true);
            stimulusUndoAvailable = true;
        }
    }
    next = std::clamp(next, 1, std::max(rows, 1));
    if (next != n && next <= rows)
        grid->SetCurrentCell(grid->Col() >= grid->FixedCols() ? grid->Col() : kFileCol, next);
    ShowCard(next, rows);
}

void StimulusList::OnCardMessage(intptr_t wParam, intptr_t lParam) {
    switch (wParam) {
    case 1:
        if (frmCard)
            CommitCard(static_cast<int>(lParam & 0xFFFF), static_cast<int>((lParam >> 16) & 0xFFFF));
        break;
    case 0:
        if (lParam < -1 || lParam > 1)
            break;
        audition.DisablePlayControls();
        audition.SetCardPlaying(lParam == 1);
        if (lParam == -1)
            MainWindowTexts::ShowMessage(context.Window(), "IDS_319", UiServices::Kind::Error);
        UpdateCommands();
        break;
    case 2:
        // The card's stimulus written out as the list's command does it; the card comes
        // back to the front afterwards.
        ExportWavFiles(static_cast<int>(lParam), static_cast<int>(lParam));
        if (frmCard) {
            frmCard->raise();
            frmCard->activateWindow();
        }
        break;
    default:
        break;
    }
}

void StimulusList::ShowCard(int number, int count) {
    if (frmCard == nullptr) {
        UpdateCommands();
        return;
    }
    CProject& project = context.Project();
    CStimuli* stimuli = project.GetStimuli();
    // A count change may leave the card past the end of the list.
    CardStimulus shown;
    shown.count = std::max(count, 0);
    shown.number = shown.count > 0 ? std::clamp(number, 1, shown.count) : 0;
    if (shown.number > 0) {
        const int n = shown.number;
        // While the list grows the grid may be ahead of the project: its new rows are empty.
        const CStimulus stimulus = n <= stimuli->GetCount() ? (*stimuli)[n - 1] : CStimulus();
        shown.dataFile = stimulus.orgFileName;
        shown.comment = stimulus.comment;
        shown.workFile = project.GetWorkFolder() + stimulus.fileName;
        shown.registered = !asgdStimulus->Cell(kFileCol, n).isEmpty();
        if (shown.registered) {
            shown.created = stimulus.orgCreateDate;
            shown.updated = stimulus.orgUpdateDate;
            // The copy's header is read off the window thread, and only for a card on the
            // screen (a test run selects each stimulus it plays here): a drive that stopped
            // answering costs the card its format lines, never the window its answer. Until
            // the check answers, the card keeps what it showed of the same copy.
            const CardStimulus before = frmCard->Shown();
            if (before.registered && before.workFile == shown.workFile) {
                shown.channels = before.channels;
                shown.bits = before.bits;
                shown.rate = before.rate;
                shown.frames = before.frames;
            }
        }
    }
    frmCard->ShowStimulus(shown);
    // Checked as the card shows it: the answer is for that stimulus only.
    if (shown.registered && cardShown)
        CheckCardFormat(shown);
    UpdateCommands();
}

void StimulusList::CheckCardFormat(const CardStimulus& shown) {
    WaveHeaderBatch::Start(
        cardFormat, {shown.workFile}, [this, shown](const std::vector<WaveHeaderBatch::Result>& results) {
            CardStimulus format = shown;
            const WaveHeaderBatch::Result& found = results.front();
            // A copy the device cannot play, or that did not answer, shows no format.
            const bool playable = found.fit == WaveFileFit::Playable &&
                                  FitWaveFactsToDevice(output, found.facts) == WaveFileFit::Playable;
            format.channels = playable ? found.facts.channels : 0;
            format.bits = playable ? found.facts.bits : 0;
            format.rate = playable ? found.facts.rate : 0;
            format.frames = playable ? found.facts.frames : 0;
            frmCard->ShowFormat(format);
        });
}

TfrmCard* StimulusList::CreateCard() {
    frmCard = new TfrmCard(context.Window());
    frmCard->FollowProject([this] { return context.Project().Identity(); });
    // The show-card command is offered while the card is not on the screen.
    // Minimising and restoring come from the window system and change nothing here.
    class CardShown : public QObject {
    public:
        CardShown(StimulusList* list, TfrmCard* card, std::function<void(bool)> shown)
            : QObject(list), m_shown(std::move(shown)) {
            card->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject*, QEvent* event) override {
            if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && !event->spontaneous())
                m_shown(event->type() == QEvent::Show);
            return false;
        }

    private:
        std::function<void(bool)> m_shown;
    };
    new CardShown(this, frmCard, [this](bool shown) {
        cardShown = shown;
        // A hidden card reads no file: its format is checked once it is on the screen.
        if (shown && frmCard && frmCard->Shown().registered)
            CheckCardFormat(frmCard->Shown());
        UpdateCommands();
    });
    UpdateCommands();
    return frmCard;
}

void StimulusList::DeleteCard() {
    delete std::exchange(frmCard, nullptr);
    cardShown = false;
}

void StimulusList::actStmListShowCardExecute() {
    StoreStimulusComments();
    ShowCard(asgdStimulus->Row(), DataRows());
    // Centred on the window the first time; where the user put it afterwards.
    if (!cardPlaced) {
        QWidget* window = context.Window();
        frmCard->move(window->geometry().center() - frmCard->rect().center());
        cardPlaced = true;
    }
    frmCard->show();
    frmCard->raise();
    frmCard->activateWindow();
}

void StimulusList::ConnectCard() {
    connect(actStmListShowCard, &QAction::triggered, this, [this] { actStmListShowCardExecute(); });
}

// The main window's side of the stimulus card: filling it, taking over what it commits,
// following its playback, and the stimulus list's command that shows it.
#include "StimulusList.h"

#include "CardUnit.h"
#include "Cproject.h"
#include "DateTime.h"
#include "EditorShared.h"
#include "MainWindowTexts.h"
#include "PanelStatusBar.h"
#include "RunState.h"
#include "StringGrid.h"
#include "WindowTexts.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <algorithm>
#include <cmath>

namespace {

const int kFileCol = 1;
const int kCommentCol = 2;

QString DateText(double days) {
    const QDateTime time = tamvik::DaysToDateTime(days);
    return days != 0 && time.isValid() ? QLocale().toString(time, QLocale::ShortFormat) : QString();
}

void ClearInformation(TfrmCard& card) {
    for (QLabel* line :
         {card.lblFs, card.lblBit, card.lblTime, card.lblCh, card.lblFileCreate, card.lblFileUpdate})
        line->clear();
    card.sampleRate = 0;
}

} // namespace

// Stimulus n (from 1) taken over from the card, then the card moves to next.
void StimulusList::CommitCard(int n, int next) {
    TfrmCard& card = *frmCard;
    StringGrid* grid = asgdStimulus;
    CStimuli* stimuli = host.Project().GetStimuli();
    const int rows = DataRows();
    if (n >= 1 && n <= rows && n <= stimuli->GetCount()) {
        SaveUndo();
        CStimulus& stimulus = (*stimuli)[n - 1];
        const QString path = card.edtDataFile->text();
        const QString comment = card.edtComment->text();
        bool changed = stimulus.comment != comment;
        grid->SetCell(kCommentCol, n, comment);
        stimulus.comment = comment;
        if (path != stimulus.orgFileName) {
            const WaitCursor wait;
            card.btnListen->setEnabled(false);
            card.btnStop->setEnabled(false);
            card.stbNowStatus->SetSimplePanel(true);
            card.stbNowStatus->SetSimpleText(MainWindowTexts::Ids("IDS_403"));
            card.stbNowStatus->repaint();
            // A path that names no file registers nothing.
            if (QFileInfo(path).isFile() && !host.Project().SetStimulusFile(n - 1, path, true).isEmpty())
                changed = true;
            card.stbNowStatus->SetSimpleText(QString());
            card.stbNowStatus->SetSimplePanel(false);
        }
        // The row shows what the project holds now, whether or not the new file took.
        const bool registered = !stimulus.fileName.isEmpty();
        grid->SetCell(kFileCol, n, registered ? FileNamePart(stimulus.orgFileName) : QString());
        card.btnChange->setVisible(registered && !card.edtDataFile->isHidden());
        card.btnRegist->setVisible(!registered);
        card.btnListen->setEnabled(registered);
        card.btnStop->setEnabled(false);
        if (changed) {
            host.SetModified(true);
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
        host.DisablePlayControls();
        host.SetCardPlaying(lParam == 1);
        if (lParam == -1)
            MainWindowTexts::ShowMessage(host.Window(), "IDS_319", UiServices::Kind::Error);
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
    TfrmCard& card = *frmCard;
    CProject& project = host.Project();
    CStimuli* stimuli = project.GetStimuli();
    // A count change may leave the card past the end of the list.
    count = std::max(count, 0);
    const int n = count > 0 ? std::clamp(number, 1, count) : 0;
    if (n == 0) {
        card.setWindowTitle(TableText(QStringLiteral("TfrmCard"), QStringLiteral("Caption")));
        card.edtDataFile->clear();
        card.edtComment->clear();
        card.lblPrjFileName->clear();
        ClearInformation(card);
        card.SetRowCount(0, 0);
        UpdateCommands();
        return;
    }
    // While the list grows the grid may be ahead of the project: its new rows are empty.
    const CStimulus stimulus = n <= stimuli->GetCount() ? (*stimuli)[n - 1] : CStimulus();
    card.setWindowTitle(MainWindowTexts::Ids("IDS_405") + QString::number(n) + QLatin1Char('/') +
                        QString::number(count));
    card.edtDataFile->setText(stimulus.orgFileName);
    card.edtComment->setText(stimulus.comment);
    card.lblPrjFileName->setText(project.GetWorkFolder() + stimulus.fileName);
    int channels = 0;
    int bits = 0;
    int rate = 0;
    uint32_t frames = 0;
    if (asgdStimulus->Cell(kFileCol, n).isEmpty()) {
        ClearInformation(card);
        card.btnChange->hide();
        card.btnRegist->show();
    } else {
        // A copy the device cannot play shows nothing rather than the lines of another.
        if (ProbeWaveFile(card.lblPrjFileName->text(), &channels, &bits, &rate, &frames) && rate > 0) {
            const QLocale locale;
            // Kilohertz as the unit says: 44.1, 48, 22.05.
            card.lblFs->setText(locale.toString(rate / 1000.0, 'f', QLocale::FloatingPointShortest) +
                                QStringLiteral(" [kHz]"));
            card.sampleRate = rate;
            card.lblBit->setText(QString::number(bits) + QStringLiteral(" [bit]"));
            const double seconds = std::floor(double(frames) / rate * 100 + 0.5) * 0.01;
            card.lblTime->setText(locale.toString(seconds, 'f', 2) + QStringLiteral(" [sec]"));
            card.lblCh->setText(QString::number(channels) + QStringLiteral(" [ch]"));
            card.lblFileCreate->setText(DateText(stimulus.orgCreateDate));
            card.lblFileUpdate->setText(DateText(stimulus.orgUpdateDate));
        } else {
            ClearInformation(card);
        }
        card.btnChange->setVisible(!card.edtDataFile->isHidden());
        card.btnRegist->hide();
    }
    card.SetRowCount(n, count);
    UpdateCommands();
}

TfrmCard* StimulusList::CreateCard() {
    frmCard = new TfrmCard(host.Window());
    // The show-card command is offered while the card is not on the screen.
    class CardShown : public QObject {
    public:
        CardShown(StimulusList* list, TfrmCard* card) : QObject(list), m_list(list) {
            card->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
                m_list->UpdateCommands();
            return false;
        }

    private:
        StimulusList* m_list;
    };
    new CardShown(this, frmCard);
    UpdateCommands();
    return frmCard;
}

void StimulusList::DeleteCard() {
    delete std::exchange(frmCard, nullptr);
}

void StimulusList::actStmListShowCardExecute() {
    StoreStimulusComments();
    ShowCard(asgdStimulus->Row(), DataRows());
    // Centred on the window the first time; where the user put it afterwards.
    if (!cardPlaced) {
        QWidget* window = host.Window();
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

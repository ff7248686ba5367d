#pragma once

#include "ResultFormat.h"
#include "TotalData.h"

#include <vector>

class CProject;
class QWidget;
class StringGrid;

// The two lists of the result window, the experiment's results and the questionnaire's
// sets, and the result each row stands for: a row keeps its result through the user's
// sorting and the deletions since the list was filled.
class ResultLists {
public:
    struct Host {
        // The project shown, or null before the first opening.
        virtual CProject* ShownProject() const = 0;
        virtual ResultFormat Format() const = 0;

    protected:
        ~Host() = default;
    };

    explicit ResultLists(Host& host) : host(host) {}

    // Builds each list at the end of its panel's layout: one header row, whole rows chosen,
    // sorted by a click on a heading.
    StringGrid* BuildResultList(QWidget* panel);
    StringGrid* BuildQstList(QWidget* panel);

    void FillResultList();
    void FillQstResultList();
    // The result a displayed row of a list stands for; -1 for the header or no row.
    int ResultIndexOfRow(int displayedRow) const;
    int QstResultIndexOfRow(int displayedRow) const;
    // The displayed row of a result; -1 when no row shows it.
    int RowOfResult(int resultIndex) const;
    // The selected rows of the result list, as results with their indexes.
    std::vector<SelectedResult> SelectedResults() const;
    // Deletes the result a displayed row stands for from the project and its row from the
    // list; rows of later results keep showing theirs. False for a row that stands for none.
    bool DeleteResultOfRow(int displayedRow);
    bool DeleteQstResultOfRow(int displayedRow);
    // Shows a result's row (a set's row) again from what the project holds now, as after
    // a subject's (a respondent's) deletion; the row keeps its place.
    void RefreshResultRow(int resultIndex);
    void RefreshQstResultRow(int setIndex);

private:
    bool DeleteRowOfList(StringGrid* list, std::vector<int>& rowResult, int displayedRow,
                         bool (*remove)(CProject&, int));

    Host& host;
    StringGrid* asgdRstList = nullptr;
    StringGrid* asgdQstList = nullptr;
    // Data row of a list (as filled) -> index of the result it shows.
    std::vector<int> m_rstRowResult;
    std::vector<int> m_qstRowResult;
};

/*
 * Keeps cells as a vector of rows. SetColCount resizes every row and each new row is made with
 * m_cols cells, so each row holds exactly m_cols strings. Reads and writes outside the grid are
 * ignored, and out-of-range reads return a reference to a shared empty string.
 */
#include "GridData.h"

namespace {
// A static empty string lets Cell return a reference that stays valid for out-of-range reads.
const QString kEmpty;
}

void GridData::SetColCount(int cols) {
    // A negative count becomes 0, and shrinking drops cells from the right of each row.
    m_cols = cols < 0 ? 0 : cols;
    for (auto& r : m_rows)
        r.resize(static_cast<size_t>(m_cols));
}

void GridData::SetRowCount(int rows) {
    m_rows.resize(static_cast<size_t>(rows < 0 ? 0 : rows),
                  std::vector<QString>(static_cast<size_t>(m_cols)));
}

const QString& GridData::Cell(int col, int row) const {
    if (col < 0 || row < 0 || col >= m_cols || row >= RowCount())
        return kEmpty;
    return m_rows[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

void GridData::SetCell(int col, int row, const QString& text) {
    if (col < 0 || row < 0 || col >= m_cols || row >= RowCount())
        return;
    m_rows[static_cast<size_t>(row)][static_cast<size_t>(col)] = text;
}

// row may equal RowCount, which appends: with 3 rows, InsertRow(3) adds a fourth row and
// InsertRow(4) does nothing.
void GridData::InsertRow(int row) {
    if (row < 0 || row > RowCount())
        return;
    m_rows.insert(m_rows.begin() + row, std::vector<QString>(static_cast<size_t>(m_cols)));
}

void GridData::RemoveRow(int row) {
    if (row < 0 || row >= RowCount())
        return;
    m_rows.erase(m_rows.begin() + row);
}

void GridData::ClearRow(int row) {
    if (row < 0 || row >= RowCount())
        return;
    for (auto& c : m_rows[static_cast<size_t>(row)])
        c.clear();
}

// Only cells at or past both fixed counts are cleared, e.g. fixed 1 and 1 on a 3×3 grid clears 4
// cells; fixed counts past the grid clear nothing.
void GridData::ClearNormalCells(int fixedCols, int fixedRows) {
    for (int r = fixedRows; r < RowCount(); ++r)
        for (int c = fixedCols; c < m_cols; ++c)
            m_rows[static_cast<size_t>(r)][static_cast<size_t>(c)].clear();
}

#pragma once

#include <QString>

class CountEdit;
class QAction;
class QMenu;
class QWidget;
class StringGrid;
class UpDown;

// The editor panels' controls, made alike by every panel.

// A caption of the main window's table, or one of the panels' own the tables do not give.
QString Caption(const QString& key);
// A grid with one fixed row, not editable until asked.
StringGrid* MakeGrid(QWidget* parent, const char* name, int cols, int rows, int fixedCols);
// A labelled count editor in a row of its own.
QWidget* MakeCountRow(QWidget* parent, const char* editName, const char* upDownName, CountEdit*& edit,
                      UpDown*& upDown);
// A popup item of its own name that stands for an action.
QAction* MakeItem(QMenu* menu, const char* name, QAction* action);
QMenu* MakeMenu(QWidget* parent, const char* name);

#pragma once

#include <QString>

class CountEdit;
class QAction;
class QGroupBox;
class QMenu;
class QRadioButton;
class QWidget;
class StringGrid;
class UpDown;

// The pieces the editors' panels are built from, named as the tests and the rights table
// find them, with the captions of the main window's texts.

// A caption of the main window's controls in the language now active; a few captions the
// text tables do not give come from the editors' own list.
QString EditorCaption(const QString& key);

StringGrid* MakeEditorGrid(QWidget* parent, const char* name, int cols, int rows, int fixedCols);
// A labelled count editor in a row of its own.
QWidget* MakeCountRow(QWidget* parent, const char* editName, const char* upDownName, CountEdit*& edit,
                      UpDown*& upDown);
QGroupBox* MakeRadioGroup(QWidget* parent, const char* name, const char* first, QRadioButton*& one,
                          const char* second, QRadioButton*& two);
QWidget* MakeEditorPage(QWidget* parent, const char* name);
// A popup item of its own name that stands for an action.
QAction* MakePopupItem(QMenu* menu, const char* name, QAction* action);
QMenu* MakePopupMenu(QWidget* parent, const char* name);

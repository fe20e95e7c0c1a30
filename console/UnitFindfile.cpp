/*
 * Creates the modal, frameless filter dialog with its object name and caption, then gives it the
 * shared borderless styling.
 */
#include "console/UnitFindfile.h"

#include "interfaces/aidmate.h"

TfrmFindfile::TfrmFindfile(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmFindfile"));
  setWindowTitle(QStringLiteral("Filter"));
  setModal(true);
  g_AidmateDLL_FormStyle(this);
}

/*
 * Makes a frameless modal dialog named FrmRecoveryProgress, styled by the aidmate library.
 */
#include "console/frmRecovery.h"

#include "interfaces/aidmate.h"

TFrmRecoveryProgress::TFrmRecoveryProgress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("FrmRecoveryProgress"));
  setModal(true);
  g_AidmateDLL_FormStyle(this);
}

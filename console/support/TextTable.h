// The text table: every text the console shows is the caption of one label
// of this never-shown window, looked up by the label's name. A language
// change replaces the captions at run time.
#ifndef UNDELEX_CONSOLE_SUPPORT_TEXTTABLE_H_
#define UNDELEX_CONSOLE_SUPPORT_TEXTTABLE_H_

#include <QHash>
#include <QString>
#include <QWidget>
#include <cstdint>

class QLabel;

class TFrmInfo : public QWidget {
  Q_OBJECT
 public:
  // The first table made is the one FrmInfo() answers, until it goes.
  explicit TFrmInfo(QWidget* parent = nullptr);
  ~TFrmInfo() override;

  // The current caption of `label` ("LabPause"); empty for an unknown name.
  QString Text(const char* label) const;

  // The quality word of 0..4 ("N/A", "Bad", "Poor", "Good", "Very good");
  // LabNa for any other value.
  QString GetGoodStr(int quality) const;
  // The quality of a file from its free and total clusters (folders: 0).
  static int GetnGood(bool isDirectory, uint64_t freeClusters,
                      uint64_t totalClusters);

 private:
  // The labels by name, for lookups while lists paint.
  QHash<QString, QLabel*> labels_;
};

// The one text table, made at start-up (null before).
TFrmInfo* FrmInfo();
// Shorthand for FrmInfo()->Text(label).
QString Caption(const char* label);
// `text` with every "#13#10" (any case) turned into a line break ("\n",
// the one Qt breaks lines at on Linux).
QString WithLineBreaks(const QString& text);

#endif  // UNDELEX_CONSOLE_SUPPORT_TEXTTABLE_H_

// The console's program-wide state, shared by all its windows; the main
// window's creation step gives it its starting values.
#ifndef UNDELEX_CONSOLE_SUPPORT_CONSOLESTATE_H_
#define UNDELEX_CONSOLE_SUPPORT_CONSOLESTATE_H_

#include <QString>
#include <cstdint>

#include "interfaces/records.h"

class QTreeWidgetItem;

struct ConsoleState {
  bool scanNtfs = false;     // the scanned volume is NTFS (false: FAT)
  int scanState = 0;         // scan worker: 0 idle, 1 running, 2 paused
  bool scanStopped = false;  // Stop was pressed in the scan dialog
  QString scanRoot;          // caption of the scanned drive
  QString scanVolume;        // volume path handed to the engine
  bool scanDeep = false;
  bool scanUnformat = false;
  int scanRequested = -1;   // 1 once a scan button was used
  bool onlyDeleted = true;  // "Only display deleted files" is ticked
  int saveState = 0;        // save worker: 0 idle, 1 running, 2 paused
  bool saveStopped = false;
  int saveMode = 1;  // 1: ticks of the folder tree; 2: ticks of the search list
  bool saveSingle = false;  // recover only the context menu's item
  QString targetFolder;     // always ends in "/"
  int menuSource = 0;       // 1 folder list, 2 search list, 3 folder tree
  ResultNode* menuNode = nullptr;
  int menuRow = 0;
  QTreeWidgetItem* menuTreeNode = nullptr;
  QString maskText;          // name masks separated by "|"
  int64_t minFileSize = -1;  // -1: no limit, for all six
  int64_t maxFileSize = -1;
  int64_t minCreated = -1;
  int64_t maxCreated = -1;
  int64_t minModified = -1;
  int64_t maxModified = -1;
  uint32_t folderList = 0;  // rankwell list behind the folder list
  uint32_t searchList = 0;  // rankwell list behind the search list
  int folderRowCount = 0;
  int searchRowCount = 0;
  QTreeWidgetItem* displayedNode = nullptr;  // folder the list shows
  QTreeWidgetItem* pressedNode = nullptr;
  bool treeMouseDown = false;
  bool autoClick = false;
  uint8_t skinState = 1;  // 1..5
};

// The one instance for the program run.
ConsoleState& TheConsoleState();

// The folder of the program: user.dat, the updater and the language files
// live there. Tests point it at a folder of their own.
QString ProgramFolder();
void SetProgramFolder(const QString& folder);

// The data folder of an installed console (share/undelex beside the bin/
// folder that holds the program), or empty when the program does not run
// from an installed layout (a build tree, an unpacked folder).
QString InstalledDataFolder();

#endif  // UNDELEX_CONSOLE_SUPPORT_CONSOLESTATE_H_

// The ddrescue maps the console scans with: at most one per source (an
// image file or a device), found beside an image when it is opened or
// chosen by the user. The engine reads the map (SetSourceMap); the console
// only remembers which file goes with which source and hands it over
// before each scan.
#ifndef UNDELEX_CONSOLE_SUPPORT_RESCUEMAPS_H_
#define UNDELEX_CONSOLE_SUPPORT_RESCUEMAPS_H_

#include <QHash>
#include <QString>
#include <optional>

class RescueMaps {
 public:
  // A map file beside `image`, as ddrescue users name them: IMAGE.map,
  // IMAGE.mapfile, IMAGE.log, then the same names with the image's last
  // suffix replaced ("disk.map" beside "disk.img"). Empty when there is
  // none.
  static QString FindBeside(const QString& image);

  // The source a volume path reads: the image or device of a partition
  // path ("disk.img/partition-2"), the path itself otherwise.
  static QString SourceOf(const QString& volumePath);

  // Hands `map` to the engine for scans of `volumePath` (an empty `map`
  // takes the engine's map away). Nothing when the engine took it,
  // otherwise its reason ("disk.map: line 7: …").
  static std::optional<QString> Apply(const QString& volumePath,
                                      const QString& map);

  void Set(const QString& source, const QString& map) { maps_[source] = map; }
  // The map of the source of `volumePath`; empty when it has none.
  QString For(const QString& volumePath) const {
    return maps_.value(SourceOf(volumePath));
  }

 private:
  QHash<QString, QString> maps_;
};

#endif  // UNDELEX_CONSOLE_SUPPORT_RESCUEMAPS_H_

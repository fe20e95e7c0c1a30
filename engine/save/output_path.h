// Where recovered items go: names read from a volume made safe for a path,
// the folder below the target that an item is written into, and the
// creation of that folder.
//
// A name from a volume can hold anything. Whatever it holds, a recovered
// item never lands outside the target folder: "/" and NUL become "_", and
// "." and ".." become "_" and "__".
//
// Linux holds names of at most 255 bytes, while NTFS and FAT long names may
// have 255 UTF-16 units, up to 765 bytes in UTF-8. A longer name is
// shortened, never dropped.
#ifndef UNDELEX_ENGINE_SAVE_OUTPUT_PATH_H_
#define UNDELEX_ENGINE_SAVE_OUTPUT_PATH_H_

#include <string>
#include <string_view>
#include <vector>

namespace undel {

// The most bytes a name may have on Linux (NAME_MAX).
inline constexpr size_t kNameMaxBytes = 255;
// The longest extension (with its dot) that a shortened name keeps.
inline constexpr size_t kKeptExtensionBytes = 16;

// `name` (UTF-16 from the volume) as one UTF-8 path component of at most
// kNameMaxBytes (see ShortenedName); "" stays "" (the caller decides what a
// nameless item does).
std::string SafeName(std::u16string_view name);

// `name` (UTF-8) itself when it has at most kNameMaxBytes; otherwise its
// beginning, cut at a character boundary, then "~" and 8 hex digits of a
// hash of the whole name, then its extension when that is at most
// kKeptExtensionBytes: "<beginning>~1a2b3c4d.txt", exactly kNameMaxBytes
// or a few less. The hash keeps two long names that begin alike apart (two
// files need no renaming, two folders are not merged), and the same long
// name always gives the same short one.
std::string ShortenedName(std::string_view name);

// The longest beginning of `text` (UTF-8) of at most `bytes` bytes that
// does not end inside a character.
std::string_view Utf8Prefix(std::string_view text, size_t bytes);

// A folder below the target: the target as the user gave it (its symlinks
// are the user's choice) and the levels below it, each a safe name.
struct OutputFolder {
  std::string target;              // without a trailing '/', except "/"
  std::vector<std::string> parts;  // safe names, none empty

  // The target with the parts, joined with '/'.
  std::string Path() const;
  // This folder with one more level; an empty name adds none.
  OutputFolder Child(const std::string& safeName) const;
};

// The target text of a request as a folder: one trailing '/' dropped.
// An empty text gives an empty target, below which nothing is saved.
OutputFolder TargetFolder(std::u16string_view target);

// The folder for a row of a search list whose folder path text is `rowPath`
// (UTF-16, levels joined with '/'). The text begins with the scan root's
// name, which on this platform is a path itself and may hold '/': when it
// begins with `rootName`, that name and the separators after it are
// dropped; otherwise everything up to the first run of separators (a text
// without one is kept whole). The rest gives the levels below `target`.
OutputFolder ListRowFolder(const OutputFolder& target,
                           std::u16string_view rowPath,
                           std::u16string_view rootName);

// Creates every missing level of `folder`: the target's levels as they are
// (following symlinks), then each level below it with mode 0755, which must
// be a real folder (a symlink planted there is refused, so that no write is
// redirected out of the target). Returns 0, or the errno of the failure:
// a level above that is missing or cannot be made, or ENOTDIR for a level
// below the target that is not a folder. `made`, when given, tells on
// success whether some level was missing and made: then the folder itself
// was missing too, and has been made.
int CreateFolderPath(const OutputFolder& folder, bool* made = nullptr);

}  // namespace undel

#endif  // UNDELEX_ENGINE_SAVE_OUTPUT_PATH_H_

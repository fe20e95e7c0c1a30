// How names are compared without regard to case: unit by unit through the
// simple upper-case mapping, as NTFS compares names through its upper-case
// table. The engine's name masks and rankwell's text order both fold this
// way.
#ifndef UNDELEX_ENGINE_CASE_FOLD_H_
#define UNDELEX_ENGINE_CASE_FOLD_H_

namespace undel {

// The case-insensitive form of one UTF-16 unit: its simple upper-case
// mapping from the C.UTF-8 locale's character classes (a locale object of
// its own: the process's global locale is left alone); surrogates and units
// whose upper case lies outside the BMP stay as they are. Where the system
// lacks C.UTF-8, only ASCII letters are folded.
//
// Safe for concurrent use by multiple threads.
char16_t FoldCase(char16_t unit);

}  // namespace undel

#endif  // UNDELEX_ENGINE_CASE_FOLD_H_

// Paths that may not exist yet: a recovery target folder is often created
// by the save itself, so questions about it go to its nearest existing part.
#ifndef UNDELEX_ENGINE_DRIVES_PATH_LOOKUP_H_
#define UNDELEX_ENGINE_DRIVES_PATH_LOOKUP_H_

#include <sys/stat.h>

#include <optional>
#include <string>

namespace undel::drives {

// The status of `path` with symlinks followed or, when it does not exist
// yet, of its nearest existing parent folder. nullopt when none can be
// read (an empty path, a folder that cannot be searched).
std::optional<struct stat> StatNearestExisting(const std::string& path);

// `path` made absolute, with the symlinks of its existing part resolved and
// "." and ".." parts removed. nullopt for an empty path or when the
// existing part cannot be resolved.
std::optional<std::string> CanonicalPath(const std::string& path);

}  // namespace undel::drives

#endif  // UNDELEX_ENGINE_DRIVES_PATH_LOOKUP_H_

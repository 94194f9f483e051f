#pragma once

// Files the tools write appear whole or not at all: they are written beside
// their target and replace it only once complete, so a failed run leaves the
// old file (or nothing) rather than half a file.

#include <juce_core/juce_core.h>

namespace quillmere::cli
{
// `write` fills the temporary file it is given and says whether it succeeded.
template <typename Write>
bool writeReplacing (const juce::File& file, Write&& write)
{
    juce::TemporaryFile temporary (file);
    return write (temporary.getFile()) && temporary.overwriteTargetFileWithTemporary();
}
} // namespace quillmere::cli

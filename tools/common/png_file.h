#pragma once

// The pictures the tools draw, written as PNG files whole or not at all.

#include "replace_file.h"

#include <juce_graphics/juce_graphics.h>

namespace quillmere::cli
{
inline bool writePngReplacing (const juce::File& file, const juce::Image& image)
{
    return writeReplacing (file, [&image] (const juce::File& temporary)
    {
        juce::FileOutputStream out (temporary);
        return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
    });
}
} // namespace quillmere::cli

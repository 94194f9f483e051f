#pragma once

// Audio files for the tools, read and written with libsndfile. Integer
// samples convert to float and back symmetrically (scale 2^(bits-1), round to
// nearest, clip to the integer range), so whatever the plug-in leaves
// unchanged comes back as the same integers; float samples pass unscaled and
// unclipped.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sf_private_tag; // libsndfile's SNDFILE

namespace quillmere::audio
{
enum class Container
{
    wav,
    aiff,
    flac,
    other, // readable, but not one the tools write
};

// What the samples in a file are.
enum class Encoding
{
    integer,  // PCM of `bits` bits (8 to 32)
    floating, // 32- or 64-bit float
    lossy,    // Vorbis, Opus, MP3 and the like
};

struct OutputFormat
{
    Container container;
    int bits; // 16 or 24 (integer), or 32 (float)
};

// The container an output file name asks for by its extension (.wav, .aif,
// .aiff or .flac, in any case), or nothing.
std::optional<Container> containerForName (const std::string& fileName);

const char* extensionOf (Container);
const char* nameOf (Container);

// Why a format cannot be written ("FLAC holds 16 or 24 bits, ..."), or "".
std::string whyUnwritable (const OutputFormat&);

// The symmetric conversions, for a sample of `bits` bits (at most 24 are exact).
float toFloat (std::int32_t value, int bits) noexcept;
std::int32_t toInteger (float sample, int bits) noexcept;

class Reader
{
public:
    // Null, with `error` set, when the file cannot be opened as audio.
    static std::unique_ptr<Reader> open (const std::string& path, std::string& error);
    ~Reader();

    int channels() const noexcept { return numChannels; }
    double sampleRate() const noexcept { return rate; }
    std::int64_t frames() const noexcept { return numFrames; }
    Container container() const noexcept { return fileContainer; }
    Encoding encoding() const noexcept { return fileEncoding; }
    int bits() const noexcept { return integerBits; } // for integer encodings

    // The output a render of this file gets unless told otherwise: the same
    // depth for 16- and 24-bit integers (8-bit ones widen to 16), 32-bit
    // float for float and 32-bit integer input, 24 bits for lossy input.
    int defaultOutputBits() const noexcept;

    // Reads up to numFrames frames into one float array per channel; returns
    // the frames read (fewer only at the end of the file), or -1 on an error.
    int read (float* const* destination, int numFrames);

private:
    Reader() = default;

    sf_private_tag* file = nullptr;
    int numChannels = 0;
    double rate = 0.0;
    std::int64_t numFrames = 0;
    Container fileContainer = Container::other;
    Encoding fileEncoding = Encoding::lossy;
    int integerBits = 0;
    std::vector<std::int32_t> integers;
    std::vector<float> floats;
};

class Writer
{
public:
    // Null, with `error` set, when the file cannot be created.
    static std::unique_ptr<Writer> create (const std::string& path, const OutputFormat& format, double sampleRate,
                                           int channels, std::string& error);
    ~Writer();

    bool write (const float* const* source, int numFrames);

    // Finishes the file; false if anything could not be written.
    bool close();

private:
    Writer() = default;

    sf_private_tag* file = nullptr;
    OutputFormat format {};
    int numChannels = 0;
    bool failed = false;
    std::vector<std::int32_t> integers;
    std::vector<float> floats;
};
} // namespace quillmere::audio

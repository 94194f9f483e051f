/*
 * Reads and writes audio through libsndfile, converting between its interleaved buffers and one
 * float array per channel. Reader::open probes the file once and records its container and sample
 * encoding; read then pulls either left-aligned 32-bit integers or floats and de-interleaves them.
 * Writer::create checks the OutputFormat with whyUnwritable and sf_format_check before creating
 * the file; write interleaves and either passes floats through or rounds at the target depth and
 * shifts left; close syncs and closes. A write failure is remembered, so close reports it.
 */
#include "audio_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace quillmere::audio
{
namespace
{
// libsndfile hands integers over left-aligned in 32 bits, whatever their depth.
constexpr int alignedBits = 32;

std::string lowerCase (std::string text)
{
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    return text;
}

Container containerOf (int format)
{
    // WAVEX and RF64 files count as WAV, so they report the same container as plain WAV input.
    switch (format & SF_FORMAT_TYPEMASK)
    {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_RF64: return Container::wav;
        case SF_FORMAT_AIFF: return Container::aiff;
        case SF_FORMAT_FLAC: return Container::flac;
        default: return Container::other;
    }
}

// The depth of an integer encoding, or 0 for any other.
int integerBitsOf (int format)
{
    // ALAC depths count as integers here, so ALAC files take the integer path in Reader::read.
    switch (format & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: return 8;
        case SF_FORMAT_PCM_16:
        case SF_FORMAT_ALAC_16: return 16;
        case SF_FORMAT_ALAC_20: return 20;
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_ALAC_24: return 24;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_ALAC_32: return 32;
        default: return 0;
    }
}

bool isFloatFormat (int format)
{
    const int subtype = format & SF_FORMAT_SUBMASK;
    return subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
}

int majorFormatOf (Container container)
{
    switch (container)
    {
        case Container::aiff: return SF_FORMAT_AIFF;
        case Container::flac: return SF_FORMAT_FLAC;
        case Container::wav:
        case Container::other: break;
    }
    // Container::other also maps to WAV, but Writer::create has already rejected it through
    // whyUnwritable.
    return SF_FORMAT_WAV;
}

int subtypeFor (int bits)
{
    // Only 16, 24 or 32 reach this after whyUnwritable, so anything else here means 32-bit float.
    return bits == 16 ? SF_FORMAT_PCM_16 : bits == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT;
}

// Null, with `error` set to libsndfile's reason, when the file cannot be opened.
SNDFILE* openFile (const std::string& path, int mode, SF_INFO& info, std::string& error)
{
    SNDFILE* file = sf_open (path.c_str(), mode, &info);
    if (file == nullptr)
        error = sf_strerror (nullptr);
    return file;
}
} // namespace

std::optional<Container> containerForName (const std::string& fileName)
{
    const auto dot = fileName.find_last_of ('.');
    const auto slash = fileName.find_last_of ('/');
    // A dot before the last slash belongs to a directory, so "out.d/render" has no extension. Only
    // '/' counts as a separator.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::nullopt;
    const auto extension = lowerCase (fileName.substr (dot + 1));
    if (extension == "wav")
        return Container::wav;
    if (extension == "aif" || extension == "aiff")
        return Container::aiff;
    if (extension == "flac")
        return Container::flac;
    return std::nullopt;
}

const char* extensionOf (Container container)
{
    switch (container)
    {
        case Container::aiff: return "aiff";
        case Container::flac: return "flac";
        case Container::wav:
        case Container::other: break;
    }
    return "wav";
}

const char* nameOf (Container container)
{
    switch (container)
    {
        case Container::wav: return "WAV";
        case Container::aiff: return "AIFF";
        case Container::flac: return "FLAC";
        case Container::other: break;
    }
    return "other";
}

std::string whyUnwritable (const OutputFormat& format)
{
    // The depth is checked first, so FLAC at 20 bits gets the depth message rather than a
    // container message.
    if (format.bits != 16 && format.bits != 24 && format.bits != 32)
        return "the output depth must be 16, 24 or 32 bits";
    if (format.container == Container::flac && format.bits == 32)
        return "FLAC holds 16- or 24-bit integers, not 32-bit float (use --bits 16 or 24, or a .wav or .aiff output)";
    if (format.container == Container::other)
        return "the output must be a .wav, .aif, .aiff or .flac file";
    return {};
}

float toFloat (std::int32_t value, int bits) noexcept
{
    // The scale is 2^(bits-1), so at 16 bits -32768 becomes -1.0 and 32767 becomes about 0.99997.
    // The 64-bit shift keeps 2^31 exact for alignedBits.
    return (float) ((double) value / (double) (std::int64_t { 1 } << (bits - 1)));
}

std::int32_t toInteger (float sample, int bits) noexcept
{
    const double scale = (double) (std::int64_t { 1 } << (bits - 1));
    // NaN is tested first because clamping a NaN after rounding would not give a usable integer.
    if (std::isnan (sample))
        return 0;
    const double scaled = std::nearbyint ((double) sample * scale);
    // Full scale clips to the top code: at 16 bits, 1.0 scales to 32768 and clamps to 32767, while
    // -1.0 gives -32768 exactly.
    return (std::int32_t) std::clamp (scaled, -scale, scale - 1.0);
}

std::unique_ptr<Reader> Reader::open (const std::string& path, std::string& error)
{
    SF_INFO info {};
    SNDFILE* file = openFile (path, SFM_READ, info, error);
    if (file == nullptr)
        return nullptr;

    // The constructor is private, so std::make_unique cannot be used here.
    std::unique_ptr<Reader> reader (new Reader());
    reader->file = file;
    reader->numChannels = info.channels;
    reader->rate = (double) info.samplerate;
    reader->numFrames = (std::int64_t) info.frames;
    reader->fileContainer = containerOf (info.format);
    reader->integerBits = integerBitsOf (info.format);
    // Any subtype that is neither integer nor float counts as lossy.
    reader->fileEncoding = reader->integerBits > 0 ? Encoding::integer
                         : isFloatFormat (info.format) ? Encoding::floating
                                                       : Encoding::lossy;
    return reader;
}

Reader::~Reader()
{
    if (file != nullptr)
        sf_close (file);
}

int Reader::defaultOutputBits() const noexcept
{
    switch (fileEncoding)
    {
        // Depths round up to a writable one: 8 becomes 16 and ALAC's 20 becomes 24.
        case Encoding::integer: return integerBits <= 16 ? 16 : integerBits <= 24 ? 24 : 32;
        case Encoding::floating: return 32;
        case Encoding::lossy: break;
    }
    return 24;
}

int Reader::read (float* const* destination, int numFrames)
{
    // The buffers persist across calls and only resize, so a steady block size allocates once.
    const auto samples = (size_t) numFrames * (size_t) numChannels;
    sf_count_t got = 0;
    if (fileEncoding == Encoding::integer)
    {
        integers.resize (samples);
        got = sf_readf_int (file, integers.data(), numFrames);
        for (int ch = 0; ch < numChannels; ++ch)
            for (sf_count_t i = 0; i < got; ++i)
                destination[ch][i] = toFloat (integers[(size_t) i * (size_t) numChannels + (size_t) ch], alignedBits);
    }
    else
    {
        floats.resize (samples);
        got = sf_readf_float (file, floats.data(), numFrames);
        for (int ch = 0; ch < numChannels; ++ch)
            for (sf_count_t i = 0; i < got; ++i)
                destination[ch][i] = floats[(size_t) i * (size_t) numChannels + (size_t) ch];
    }
    // A short count without an error flag is the end of the file and is returned as is.
    if (got < numFrames && sf_error (file) != SF_ERR_NO_ERROR)
        return -1;
    return (int) got;
}

std::unique_ptr<Writer> Writer::create (const std::string& path, const OutputFormat& format, double sampleRate,
                                        int channels, std::string& error)
{
    if (const auto why = whyUnwritable (format); ! why.empty())
    {
        error = why;
        return nullptr;
    }

    SF_INFO info {};
    // libsndfile takes an integer rate, so 44100.4 becomes 44100.
    info.samplerate = (int) std::lround (sampleRate);
    info.channels = channels;
    info.format = majorFormatOf (format.container) | subtypeFor (format.bits);
    // This also catches rates, channel counts or container and subtype pairs that libsndfile
    // refuses.
    if (! sf_format_check (&info))
    {
        error = std::string ("cannot write ") + nameOf (format.container) + " at " + std::to_string (format.bits) + " bits";
        return nullptr;
    }

    SNDFILE* file = openFile (path, SFM_WRITE, info, error);
    if (file == nullptr)
        return nullptr;

    std::unique_ptr<Writer> writer (new Writer());
    writer->file = file;
    writer->format = format;
    writer->numChannels = channels;
    return writer;
}

Writer::~Writer()
{
    if (file != nullptr)
        sf_close (file);
}

bool Writer::write (const float* const* source, int numFrames)
{
    const auto samples = (size_t) numFrames * (size_t) numChannels;
    sf_count_t written = 0;
    // A depth of 32 means float output, so these samples go through unscaled and unclipped.
    if (format.bits == 32)
    {
        floats.resize (samples);
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numFrames; ++i)
                floats[(size_t) i * (size_t) numChannels + (size_t) ch] = source[ch][i];
        written = sf_writef_float (file, floats.data(), numFrames);
    }
    else
    {
        // Rounded at the file's depth, then left-aligned as libsndfile expects.
        integers.resize (samples);
        const int shift = alignedBits - format.bits;
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numFrames; ++i)
                integers[(size_t) i * (size_t) numChannels + (size_t) ch]
                    = (std::int32_t) ((std::uint32_t) toInteger (source[ch][i], format.bits) << shift);
        written = sf_writef_int (file, integers.data(), numFrames);
    }
    // The flag stays set once raised, so after one short write every later write and close returns
    // false.
    failed = failed || written != numFrames;
    return ! failed;
}

bool Writer::close()
{
    // A second close, or a close after failure, just repeats the earlier result. The destructor
    // then skips sf_close because file is null.
    if (file == nullptr)
        return ! failed;
    sf_write_sync (file);
    // sf_close is always called, even after an earlier failure, so the handle is released.
    failed = sf_close (file) != 0 || failed;
    file = nullptr;
    return ! failed;
}
} // namespace quillmere::audio

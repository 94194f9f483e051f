// quillmere-demo-input: writes the demo's input, synthesised here: plucked
// strings, a chord and bursts of noise (about six seconds, stereo, 48 kHz).

#include "audio_file.h"
#include "replace_file.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <iostream>

namespace
{
// Every position in samples, and the rate the writer records, follows this value; a start of 0.3 s
// is sample 14400.
constexpr double sampleRate = 48000.0;

// Karplus-Strong: a burst of noise through a damped delay line rings like a string.
void pluck (juce::AudioBuffer<float>& out, double startSeconds, double frequency, float level, float pan, juce::Random& random)
{
    // The delay line's length sets the pitch: 220 Hz gives lround (48000 / 220) = 218 samples, so
    // the string rings near 220.2 Hz. The floor of 2 keeps the neighbour at (k + 1) % period
    // distinct from k.
    const int period = juce::jmax (2, (int) std::lround (sampleRate / frequency));
    std::vector<float> line ((size_t) period);
    for (auto& s : line)
        s = random.nextFloat() * 2.0f - 1.0f;

    const int start = (int) (startSeconds * sampleRate);
    // Each pluck rings for at most 2.5 s and is cut short where the buffer ends.
    const int length = juce::jmin ((int) (2.5 * sampleRate), out.getNumSamples() - start);
    // This is a constant-power pan. Pan −1 to 1 maps to angles 0 to π/2, so pan −0.5 gives cos
    // (π/8) ≈ 0.92 left and sin (π/8) ≈ 0.38 right. left² + right² stays level².
    const float left = level * std::cos ((pan + 1.0f) * juce::MathConstants<float>::pi * 0.25f);
    const float right = level * std::sin ((pan + 1.0f) * juce::MathConstants<float>::pi * 0.25f);
    for (int i = 0; i < length; ++i)
    {
        const size_t k = (size_t) (i % period);
        const float sample = line[k];
        // Each sample read is replaced by the damped average of itself and the next one. That
        // low-passes the loop on every pass, so high partials fade first, and the 0.996 factor
        // makes the whole note decay.
        line[k] = 0.996f * 0.5f * (line[k] + line[(k + 1) % (size_t) period]);
        out.addSample (0, start + i, sample * left);
        out.addSample (1, start + i, sample * right);
    }
}

void noiseBurst (juce::AudioBuffer<float>& out, double startSeconds, double seconds, float level, juce::Random& random)
{
    const int start = (int) (startSeconds * sampleRate);
    const int length = juce::jmin ((int) (seconds * sampleRate), out.getNumSamples() - start);
    float lowLeft = 0.0f, lowRight = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        // A half sine over the burst: zero at its first sample, full at the middle and near zero
        // again at the end, so the burst starts and stops without clicks.
        const float envelope = std::sin (juce::MathConstants<float>::pi * (float) i / (float) length);
        lowLeft += 0.2f * ((random.nextFloat() * 2.0f - 1.0f) - lowLeft); // a little darker than white noise
        lowRight += 0.2f * ((random.nextFloat() * 2.0f - 1.0f) - lowRight);
        out.addSample (0, start + i, lowLeft * envelope * level);
        out.addSample (1, start + i, lowRight * envelope * level);
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2 || std::string (argv[1]) == "-h" || std::string (argv[1]) == "--help")
    {
        (argc == 2 ? std::cout : std::cerr) << "usage: quillmere-demo-input OUTPUT.wav\n\n"
                                               "Writes the demo input: plucked strings, a chord and noise bursts\n"
                                               "(about six seconds of 48 kHz stereo, 24-bit WAV).\n";
        // Help that was asked for exits 0; a wrong argument count prints the same text to stderr
        // and exits 2.
        return argc == 2 ? 0 : 2;
    }

    // A fixed seed makes every run write the same samples.
    juce::Random random (2026);
    // 6.5 s covers the last burst, which starts at 5.0 s and lasts 0.6 s, with room after it.
    juce::AudioBuffer<float> audio (2, (int) (6.5 * sampleRate));
    audio.clear();

    const double melody[] = { 220.0, 261.63, 329.63, 392.0, 329.63, 293.66 };
    // Six notes 0.3 s apart, alternating left and right of centre; each rings for up to 2.5 s, so
    // they overlap.
    for (int i = 0; i < 6; ++i)
        pluck (audio, 0.3 * i, melody[i], 0.5f, i % 2 == 0 ? -0.5f : 0.5f, random);

    for (const double note : { 130.81, 196.0, 261.63, 329.63, 392.0 }) // a C major chord
        pluck (audio, 2.2, note, 0.3f, 0.0f, random);

    noiseBurst (audio, 4.4, 0.25, 0.4f, random);
    noiseBurst (audio, 5.0, 0.6, 0.3f, random);
    // Scales the loudest sample of either channel to 0.8. The 0.001 floor keeps a silent buffer
    // from dividing by zero.
    audio.applyGain (0.8f / juce::jmax (0.001f, audio.getMagnitude (0, audio.getNumSamples())));

    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const bool written = quillmere::cli::writeReplacing (file, [&audio] (const juce::File& temporary)
    {
        std::string error;
        namespace audioFiles = quillmere::audio;
        // The writer targets the temporary file that writeReplacing passes in. If any step returns
        // false, the target file is never replaced.
        auto writer = audioFiles::Writer::create (temporary.getFullPathName().toStdString(), { audioFiles::Container::wav, 24 },
                                                  sampleRate, 2, error);
        return writer != nullptr && writer->write (audio.getArrayOfReadPointers(), audio.getNumSamples()) && writer->close();
    });
    if (! written)
    {
        std::cerr << "quillmere-demo-input: cannot write " << file.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}

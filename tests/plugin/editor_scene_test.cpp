/*
 * Drives the plug-in editor's particle scene through a probe that reads and sets its private
 * state, and checks both the per-tick animation and the painted pixels. Timer ticks are called by
 * hand, so each test steps smoothing, clock and particle motion one tick at a time. The fixture's
 * render instead forces the smoothed values and composes a single frame without ticking, then
 * snapshots it. Pixel checks compare against the normal and frozen schemes, which the freeze
 * parameter picks. Particles are placed by screen position through the inverse of the scene's
 * depth projection about the field centre (370, 270).
 */
#include "editor_probe.h"
#include "processor_parameters.h"
#include "render_helpers.h"

#include <cmath>

using Probe = QuillMereEditorProbe;

namespace
{
// Expected colours of the scene in each scheme; pixel checks compare against these exactly or
// within a small tolerance.
const juce::Colour normalBackground (0xfff0f0f5);
const juce::Colour frozenBackground (0xff0f0f14);
const juce::Colour emblemFill (0xffdcdce1);
const juce::Colour black (0xff000000);
const juce::Colour white (0xffffffff);
const juce::Colour cyan (0xff00ffff);
const juce::Colour red (0xffff0000);

// Compares two particle vectors byte for byte, so a change to any field counts, not only to
// position; vectors of different size are unequal.
bool sameParticles (const std::vector<Particle>& a, const std::vector<Particle>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), sizeof (Particle) * a.size()) == 0;
}

// Puts a particle where it is drawn centred on (screenX, screenY) at the depth given.
void placeParticle (Particle& p, float screenX, float screenY, float z)
{
    // Inverts the projection: a particle at depth z is drawn at the centre plus its position times
    // 500/(z+1). For example z = 99 gives s = 5, so screen point (200, 440) becomes x = -34, y =
    // 34.
    const float s = 500.0f / (z + 1.0f);
    p.x = (screenX - 370.0f) / s;
    p.y = (screenY - 270.0f) / s;
    p.z = z;
}

void hideAllParticles (QuillMereAudioProcessorEditor& editor)
{
    for (auto& p : Probe::particles (editor))
        p.z = 1000.0f; // fully transparent
}

// Each test gets a fresh processor and an editor seeded with Random(11), so the particle layout
// repeats from run to run.
struct SceneFixture : public ::testing::Test
{
    QuillMereAudioProcessor processor;
    QuillMereAudioProcessorEditor editor { processor, juce::Random (11) };

    // Forces the smoothed values instead of ticking, so the frame shows exactly the entropy and
    // density given, with the clock and particles left as they are. Only freeze goes through the
    // parameter, and it picks the colour scheme.
    juce::Image render (float entropy, float density, bool frozen)
    {
        setPlain (processor, parameters::freeze, frozen ? 1.0f : 0.0f);
        Probe::setSmoothed (editor, entropy, density, 0.0f);
        Probe::composeFrame (editor);
        return snapshot (editor);
    }
};
} // namespace

// Each tick moves a smoothed value 20 % of the way to its target. Entropy goes 0, then 0.2, then
// 0.2 + 0.8 x 0.2 = 0.36, and orbit goes 0 to 5 x 0.2 = 1. The clock gains 0.05 per tick, so two
// ticks give 0.1.
TEST_F (SceneFixture, SmoothingClosesAFifthOfTheGapEachTick)
{
    setPlain (processor, parameters::entropy, 1.0f);
    setPlain (processor, parameters::density, 0.0f);
    setPlain (processor, parameters::orbit, 5.0f);

    editor.timerCallback();
    EXPECT_EQ (Probe::smoothedEntropy (editor), 0.2f);
    EXPECT_EQ (Probe::smoothedOrbit (editor), 1.0f);
    EXPECT_EQ (Probe::smoothedDensity (editor), 0.0f);
    editor.timerCallback();
    EXPECT_FLOAT_EQ (Probe::smoothedEntropy (editor), 0.36f);
    EXPECT_FLOAT_EQ (Probe::animationTime (editor), 0.1f);
}

TEST_F (SceneFixture, WithoutEntropyParticlesStayOnTheirCircles)
{
    setPlain (processor, parameters::orbit, 2.0f);
    // On every one of 50 ticks, each particle's distance from the axis must equal its radius
    // within a relative 1e-5 while orbit turns them.
    for (int tick = 0; tick < 50; ++tick)
    {
        editor.timerCallback();
        for (const auto& p : Probe::particles (editor))
            ASSERT_NEAR (std::sqrt (p.x * p.x + p.y * p.y), p.radius, p.radius * 1e-5f);
    }
}

TEST_F (SceneFixture, WithoutOrbitEachParticleTurnsByItsOwnSpeed)
{
    for (int tick = 0; tick < 20; ++tick)
    {
        const auto before = Probe::particles (editor);
        editor.timerCallback();
        const auto& after = Probe::particles (editor);
        for (size_t i = 0; i < before.size(); ++i)
        {
            if (after[i].z < 1000.0f) // not respawned
            {
                // Exact equality: one tick adds speed x 0.01 to the angle, with no orbit term
                // while orbit is zero.
                ASSERT_EQ (after[i].angle, before[i].angle + before[i].speed * 0.01f) << i;
            }
        }
    }
}

TEST_F (SceneFixture, EntropyJittersTheRadiusWithinFiftyPixels)
{
    setPlain (processor, parameters::entropy, 1.0f);
    for (int tick = 0; tick < 40; ++tick)
        editor.timerCallback();
    // After 40 ticks the smoothed entropy is 1 - 0.8^40, just under 1, so the bound is nearly 50
    // px.
    const float e = Probe::smoothedEntropy (editor);
    float widest = 0.0f;
    for (const auto& p : Probe::particles (editor))
    {
        const float offset = std::abs (std::sqrt (p.x * p.x + p.y * p.y) - p.radius);
        ASSERT_LE (offset, 50.0f * e + 1e-3f);
        widest = juce::jmax (widest, offset);
    }
    // Requires some particle more than 40 px off its circle, so a jitter that never uses its range
    // also fails.
    EXPECT_GT (widest, 40.0f);
}

TEST_F (SceneFixture, FreezeStopsTheParticlesButNotTheClockOrSmoothing)
{
    // Density is set as well, to show that smoothing keeps running while the particles are held.
    setPlain (processor, parameters::freeze, 1.0f);
    setPlain (processor, parameters::density, 1.0f);
    const auto before = Probe::particles (editor);
    for (int tick = 1; tick <= 10; ++tick)
    {
        editor.timerCallback();
        EXPECT_FLOAT_EQ (Probe::animationTime (editor), 0.05f * (float) tick);
    }
    EXPECT_TRUE (sameParticles (Probe::particles (editor), before));
    // Ten smoothing steps from 0 toward 1 leave 0.8^10, about 0.107, of the gap, so density is
    // about 0.893.
    EXPECT_NEAR (Probe::smoothedDensity (editor), 1.0f - std::pow (0.8f, 10.0f), 1e-5f);

    setPlain (processor, parameters::freeze, 0.0f);
    editor.timerCallback();
    // A single unfrozen tick is enough to change the particle data.
    EXPECT_FALSE (sameParticles (Probe::particles (editor), before)) << "motion resumes";
}

TEST_F (SceneFixture, AParticleReachingTheViewerComesBackFarAway)
{
    // A reference into the editor's particle vector, so p shows the state after each tick.
    auto& p = Probe::particles (editor)[0];
    p.z = 3.0f;
    p.speed = 1.0f;
    const float radius = p.radius;

    // From z = 3 this one tick takes the particle past the viewer. It respawns at z = 1000 with a
    // new angle in [0, 2π) and keeps its speed and radius.
    editor.timerCallback();

    EXPECT_EQ (p.z, 1000.0f);
    EXPECT_GE (p.angle, 0.0f);
    EXPECT_LT (p.angle, 6.2831855f);
    EXPECT_EQ (p.speed, 1.0f);
    EXPECT_EQ (p.radius, radius);

    // After 1000 more ticks every particle has been through the cycle, and all 300 must still lie
    // within the spawn ranges.
    for (int tick = 0; tick < 1000; ++tick)
        editor.timerCallback();
    EXPECT_EQ (Probe::particles (editor).size(), 300u);
    for (const auto& q : Probe::particles (editor))
    {
        ASSERT_GE (q.speed, 0.5f);
        ASSERT_LT (q.speed, 2.5f);
        ASSERT_GE (q.radius, 40.0f);
        ASSERT_LT (q.radius, 290.0f);
        ASSERT_GT (q.z, 0.0f);
        ASSERT_LE (q.z, 1000.0f);
    }
}

// Held Density settles just below its value, so the drawn count is one short
// of Density x 300: the particle at that index is the first one not drawn.
TEST (EditorScene, DrawsTheFirstTruncatedDensityTimes300Particles)
{
    struct Case
    {
        float density;
        int drawn;
    };

    for (const auto c : { Case { 1.0f, 299 }, Case { 0.5f, 149 } })
    {
        QuillMereAudioProcessor processor;
        QuillMereAudioProcessorEditor editor (processor, juce::Random (12));
        setPlain (processor, parameters::freeze, 1.0f); // particles hold still while smoothing settles
        setPlain (processor, parameters::density, c.density);
        for (int tick = 0; tick < 300; ++tick)
            editor.timerCallback();
        EXPECT_LT (Probe::smoothedDensity (editor), c.density);
        EXPECT_EQ ((int) (Probe::smoothedDensity (editor) * 300.0f), c.drawn);

        hideAllParticles (editor);
        // Both particles go to depth 99 (scale 5) on the same row. A mark at x 200 with background
        // at x 550 shows exactly where the drawn range ends.
        placeParticle (Probe::particles (editor)[(size_t) c.drawn - 1], 200.0f, 440.0f, 99.0f);
        placeParticle (Probe::particles (editor)[(size_t) c.drawn], 550.0f, 440.0f, 99.0f);
        Probe::composeFrame (editor);
        const auto image = snapshot (editor);
        EXPECT_FALSE (colourIs (image, 200, 440, frozenBackground)) << "the last drawn particle";
        EXPECT_TRUE (colourIs (image, 550, 440, frozenBackground)) << "the first one not drawn";
    }
}

TEST_F (SceneFixture, BackgroundOfEachScheme)
{
    // Density 0 draws no particles, so the pixel near the bottom-left corner shows only the
    // scheme's background.
    EXPECT_TRUE (colourIs (render (0.0f, 0.0f, false), 5, 495, normalBackground));
    EXPECT_TRUE (colourIs (render (0.0f, 0.0f, true), 5, 495, frozenBackground));
}

TEST_F (SceneFixture, TitleIsCentredInItsBox)
{
    for (const bool frozen : { false, true })
    {
        const auto image = render (0.0f, 0.0f, frozen);
        // Ink is whatever differs from the scheme's background within the top 95 rows. It must fit
        // inside y 15..75 and be centred near x 370 and y 45.
        const auto ink = inkBounds (image, { 0, 0, 740, 95 }, frozen ? frozenBackground : normalBackground);
        ASSERT_FALSE (ink.isEmpty());
        EXPECT_TRUE (juce::Rectangle<int> (0, 15, 740, 60).contains (ink)) << ink.toString();
        EXPECT_NEAR (ink.getCentreX(), 370, 3);
        EXPECT_NEAR (ink.getCentreY(), 45, 6);
        EXPECT_GT (countInk (image, ink, 0.5f, frozen), 300) << (frozen ? "white" : "black") << " letters";
    }
}

TEST_F (SceneFixture, EmblemColoursInEachScheme)
{
    struct Point
    {
        const char* what;
        int x, y;
        juce::Colour normal, frozen;
    };
    // Entropy 0: no shake, so the emblem sits at the field centre (370, 270).
    const Point points[] = {
        { "top outline", 370, 190, black, cyan },
        { "body", 370, 205, emblemFill, black },
        { "body beside the visor", 420, 290, emblemFill, black },
        { "visor", 335, 254, black, white },
        { "eye / visor centre", 370, 254, cyan, white },
        { "left red eye", 355, 254, black, red },
        { "right red eye", 385, 254, black, red },
        { "grille", 370, 310, black, cyan },
        { "between grille lines", 370, 314, emblemFill, black },
        { "shadow right of the outline", 441, 280, black, black },
        { "beyond the shadow", 447, 280, normalBackground, frozenBackground },
    };

    // Both frames use entropy 0, so the emblem holds still. Each point is checked within a
    // tolerance of 2.
    const auto normal = render (0.0f, 0.0f, false);
    const auto frozen = render (0.0f, 0.0f, true);
    for (const auto& p : points)
    {
        EXPECT_TRUE (colourIs (normal, p.x, p.y, p.normal, 2)) << p.what << " (normal)";
        EXPECT_TRUE (colourIs (frozen, p.x, p.y, p.frozen, 2)) << p.what << " (frozen)";
    }
}

TEST_F (SceneFixture, EyeIsTwentyWideAtEntropyZeroAndSweepsWithTheClock)
{
    // Collects the x positions in one row whose pixels are exactly cyan, searching only x 300..439
    // around the emblem.
    auto cyanInRow = [] (const juce::Image& image, int y) {
        juce::Array<int> xs;
        for (int x = 300; x < 440; ++x)
            if (image.getPixelAt (x, y) == cyan)
                xs.add (x);
        return xs;
    };

    const auto centred = cyanInRow (render (0.0f, 0.0f, false), 254);
    ASSERT_FALSE (centred.isEmpty());
    // The width counts both ends: last - first + 1 pixels.
    EXPECT_NEAR (centred.getLast() - centred.getFirst() + 1, 20, 2);
    EXPECT_NEAR ((centred.getFirst() + centred.getLast()) / 2.0, 370.0, 1.0);

    // A quarter turn of the sweep puts the eye 0.3 x 98 px right of centre.
    Probe::setAnimationTime (editor, juce::MathConstants<float>::halfPi);
    // render does not tick, so the forced clock value holds for this frame.
    const auto swept = cyanInRow (render (0.0f, 0.0f, false), 254);
    ASSERT_FALSE (swept.isEmpty());
    EXPECT_NEAR ((swept.getFirst() + swept.getLast()) / 2.0, 370.0 + 29.4, 1.5);
}

TEST_F (SceneFixture, CaptionsSitInTheirBoxes)
{
    const juce::Rectangle<int> boxes[] = { { 20, 95, 120, 22 }, { 20, 245, 120, 22 }, { 600, 95, 120, 22 } };
    for (const bool frozen : { false, true })
    {
        const auto image = render (0.0f, 0.0f, frozen);
        for (const auto& box : boxes)
        {
            // The search area is widened 10 px on each side, so text spilling out of its box is
            // found and fails the containment check.
            const auto ink = inkBounds (image, box.expanded (10, 0), frozen ? frozenBackground : normalBackground);
            ASSERT_FALSE (ink.isEmpty()) << box.toString();
            EXPECT_TRUE (box.contains (ink)) << ink.toString() << " in " << box.toString();
            EXPECT_NEAR (ink.getCentreX(), box.getCentreX(), 2);
            EXPECT_GT (countInk (image, box, 0.5f, frozen), 40);
        }
    }
}

TEST_F (SceneFixture, ParticlesAreEllipsesNormallyAndSquaresWhenFrozen)
{
    hideAllParticles (editor);
    placeParticle (Probe::particles (editor)[0], 200.0f, 440.0f, 49.0f); // 80 px across

    const auto normal = render (0.0f, 1.0f, false);
    EXPECT_LT (luminance (normal.getPixelAt (200, 440)), 0.4f);
    // At depth 49 the scale is 10. (163, 403) lies 37 px left of and above the centre: inside an
    // 80 px square, but about 52 px from the centre. That is beyond a 40 px radius, so an ellipse
    // leaves it as background.
    EXPECT_TRUE (colourIs (normal, 163, 403, normalBackground)) << "a square's corner, outside the ellipse";

    const auto frozen = render (0.0f, 1.0f, true);
    const auto centre = frozen.getPixelAt (200, 440);
    EXPECT_GT (centre.getGreen(), 230);
    EXPECT_LT (centre.getRed(), 30);
    EXPECT_EQ (frozen.getPixelAt (163, 403), centre) << "the square fills its corners";
}

TEST_F (SceneFixture, ParticlesPassOverTheTitleAndUnderTheControls)
{
    hideAllParticles (editor);
    // With every particle hidden, this frozen render shows the title alone, so the scan lands on a
    // pixel of a white letter.
    const auto plainTitle = render (0.0f, 1.0f, true);
    juce::Point<int> letter;
    // The outer loop's isOrigin test ends the search after the inner break. A found point can
    // never be the origin, because x starts at 250.
    for (int y = 30; y < 60 && letter.isOrigin(); ++y)
        for (int x = 250; x < 490; ++x)
            if (plainTitle.getPixelAt (x, y) == white)
            {
                letter = { x, y };
                break;
            }
    ASSERT_FALSE (letter.isOrigin());

    placeParticle (Probe::particles (editor)[0], (float) letter.x, (float) letter.y, 49.0f);
    placeParticle (Probe::particles (editor)[1], 80.0f, 150.0f, 49.0f); // over the Entropy knob
    const auto image = render (0.0f, 1.0f, true);
    // Red under 30 means the cyan particle covers the letter, so particles are painted after the
    // title.
    EXPECT_LT (image.getPixelAt (letter.x, letter.y).getRed(), 30) << "cyan over the white letter";
    EXPECT_TRUE (colourIs (image, 80, 140, juce::Colour (0xffff5a28))) << "the knob is drawn over the particle";
}

// Repeated frames of the same state: the emblem area shows whether it shook or was cut.
TEST_F (SceneFixture, ShakeAboveTenPercentCutAboveHalfNeitherWhenFrozen)
{
    const juce::Rectangle<int> emblemArea (280, 170, 180, 190);
    // Renders the same state 60 times and keeps a copy of the emblem area from each, so any shake
    // between renders shows up as differing images.
    auto paints = [this, &emblemArea] (float entropy, bool frozen) {
        std::vector<juce::Image> images;
        for (int i = 0; i < 60; ++i)
            images.push_back (render (entropy, 0.0f, frozen).getClippedImage (emblemArea).createCopy());
        return images;
    };
    auto allSame = [] (const std::vector<juce::Image>& images) {
        for (const auto& image : images)
            if (! sameImage (image, images.front()))
                return false;
        return true;
    };
    // The bottom edge of the hexagon (y 334 +/- shake) is missing when the emblem is cut.
    auto anyCut = [] (const std::vector<juce::Image>& images) {
        for (const auto& image : images)
            if (countInk (image, { 20, 140, 140, 50 }) < 200)
                return true;
        return false;
    };

    // Shake appears between entropy 0.1 and 0.3. The cut never shows at 0.5 and shows in at least
    // one of the 60 frames at 1.0.
    EXPECT_TRUE (allSame (paints (0.1f, false))) << "no shake at 10 %";
    EXPECT_FALSE (allSame (paints (0.3f, false))) << "shakes above 10 %";
    EXPECT_FALSE (anyCut (paints (0.5f, false))) << "no cut at 50 %";
    EXPECT_TRUE (anyCut (paints (1.0f, false))) << "cut above 50 %";
    const auto frozen = paints (1.0f, true);
    EXPECT_TRUE (allSame (frozen)) << "frozen: no shake";
    EXPECT_FALSE (anyCut (frozen)) << "frozen: no cut";
}

// The FREEZE switch's text and tick contrast with the scheme that is showing.
TEST_F (SceneFixture, FreezeSwitchIsReadableInBothSchemes)
{
    // Both rectangles lie inside the toggle's bounds (605, 302, 110, 30), with the tick box at the
    // left and the label after it.
    const juce::Rectangle<int> label (632, 302, 80, 30);
    const juce::Rectangle<int> tickBox (608, 308, 19, 19);

    const auto normal = render (0.0f, 0.0f, false);
    EXPECT_GT (countInk (normal, label, 0.3f), 30) << "dark text on the light background";
    EXPECT_EQ (countInk (normal, label, 0.95f, true), 0) << "no white text";
    EXPECT_GT (countInk (normal, tickBox, 0.7f), 10) << "the tick box outline shows";

    const auto frozen = render (0.0f, 0.0f, true);
    EXPECT_GT (countInk (frozen, label, 0.7f, true), 30) << "light text on the dark background";
    EXPECT_GT (countInk (frozen, tickBox, 0.7f, true), 10) << "the tick shows";
}

// A tick asks for a repaint only when its frame differs from the one before:
// an open window over a still scene costs no painting at all.
TEST (EditorScene, RepaintsOnlyFramesThatChanged)
{
    // Counts the repaints the window asks for (JUCE hands them to the
    // component's cached image before its window).
    struct RepaintCounter : public juce::CachedComponentImage
    {
        int repaints = 0;
        void paint (juce::Graphics&) override {}
        // Each override counts its call; ++repaints > 0 is always true after the increment.
        bool invalidateAll() override { return ++repaints > 0; }
        bool invalidate (const juce::Rectangle<int>&) override { return ++repaints > 0; }
        void releaseResources() override {}
    };

    struct Case
    {
        const char* scene;
        Controls controls;
        bool repaints;
    };
    // Controls are entropy, density, freeze and orbit. Only the first scene stands still; entropy
    // flicker, particle motion and the eye sweep each change every frame.
    const Case cases[] = {
        { "frozen, no entropy", { 0.0f, 1.0f, true, 3.0f }, false },
        { "frozen, particles flickering", { 0.2f, 1.0f, true, 0.0f }, true },
        { "moving", { 0.0f, 0.5f, false, 0.0f }, true },
        { "no particles, the eye sweeping", { 0.0f, 0.0f, false, 0.0f }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scene);
        QuillMereAudioProcessor processor;
        setControls (processor, c.controls);
        QuillMereAudioProcessorEditor editor (processor, juce::Random (4));
        // The timer is stopped so that only the hand-called ticks below change the scene.
        editor.stopTimer();
        for (int tick = 0; tick < 200; ++tick) // smoothing settled
            editor.timerCallback();

        // The editor takes ownership of its cached image and deletes it along with itself, so
        // counter is never deleted here.
        auto* counter = new RepaintCounter();
        editor.setCachedComponentImage (counter);
        editor.setVisible (true);
        // Reset after setVisible, whose own repaint request would otherwise be counted.
        counter->repaints = 0;
        for (int tick = 0; tick < 30; ++tick)
            editor.timerCallback();
        EXPECT_EQ (counter->repaints > 0, c.repaints) << counter->repaints << " repaints";
        if (c.repaints)
        {
            // A changing scene must ask exactly once per tick, not several times.
            EXPECT_EQ (counter->repaints, 30) << "one repaint a tick";
        }
    }
}

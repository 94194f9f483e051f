/*
 * Helpers for tests that judge drawing by its pixels. renderWith and snapshot produce images, and
 * sameImage, countInk, inkBounds and colourIs read them back through getPixelAt. These image
 * helpers share no state. MouseOnDesktop drives mouse input through a real desktop peer: it puts
 * the component on the desktop when built, takes it off when destroyed, and sends each event
 * through that component's peer.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>

// Pixels of in-process renders, for tests that check drawing by its result.
inline juce::Image renderWith (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    // The last argument clears the image, so pixels the callback leaves alone stay fully
    // transparent, and countInk skips them by their alpha.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

inline juce::Image snapshot (juce::Component& component)
{
    // Child components are included (true) at scale 1, so the image has the size of the
    // component's local bounds.
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

inline bool sameImage (const juce::Image& a, const juce::Image& b)
{
    // Images of different sizes count as different before any pixel is read, which also keeps the
    // loop inside both images.
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

inline float luminance (juce::Colour c)
{
    // The weights sum to 1, so opaque white gives 1.0, black gives 0.0 and pure red gives 0.299.
    return 0.299f * c.getFloatRed() + 0.587f * c.getFloatGreen() + 0.114f * c.getFloatBlue();
}

// Pixels in `area` whose luminance is below (or, with `light`, above) the threshold.
inline int countInk (const juce::Image& image, juce::Rectangle<int> area, float threshold = 0.5f, bool light = false)
{
    int n = 0;
    // Clipping keeps getPixelAt inside the image; an area wholly outside it gives a count of 0.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Only pixels more than half opaque count, so a cleared background is never ink
            // although its colour parts are black. With threshold 0.5, an opaque grey of luminance
            // 0.4 counts as dark ink, and not as light ink.
            if (c.getAlpha() > 128 && (light ? luminance (c) > threshold : luminance (c) < threshold))
                ++n;
        }
    return n;
}

// The bounding box of pixels in `area` that differ from `background`.
inline juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    // The box starts inverted (left past right), so the first differing pixel sets all four edges,
    // and with no differing pixel right stays below left.
    int left = area.getRight(), right = area.getX() - 1, top = area.getBottom(), bottom = area.getY() - 1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y) != background)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }
    // Differing pixels at (3, 4) and (5, 7) give x 3, y 4, width 3 and height 4; no difference
    // gives an empty rectangle.
    return right < left ? juce::Rectangle<int>() : juce::Rectangle<int> (left, top, right - left + 1, bottom - top + 1);
}

inline ::testing::AssertionResult colourIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 0)
{
    const auto c = image.getPixelAt (x, y);
    // Alpha, red, green and blue are compared one by one, so with tolerance 2 a channel of 128
    // matches an expected 130.
    auto close = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };
    if (close (c.getAlpha(), expected.getAlpha()) && close (c.getRed(), expected.getRed())
        && close (c.getGreen(), expected.getGreen()) && close (c.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << c.toDisplayString (true)
                                         << ", expected " << expected.toDisplayString (true);
}

// Mouse events delivered to a component on the desktop the way its window
// delivers the X server's events.
class MouseOnDesktop
{
public:
    // No style flags are passed, and the component is shown so that it has the peer that send
    // uses.
    explicit MouseOnDesktop (juce::Component& c) : component (c)
    {
        component.addToDesktop (0);
        component.setVisible (true);
    }

    // Only a reference is held, so the component must outlive this object.
    ~MouseOnDesktop() { component.removeFromDesktop(); }

    void move (juce::Point<float> p) { send (p, {}); }
    void press (juce::Point<float> p) { send (p, juce::ModifierKeys::leftButtonModifier); }
    void release (juce::Point<float> p) { send (p, {}); }

private:
    void send (juce::Point<float> p, juce::ModifierKeys buttons)
    {
        // Timestamps start from the wall clock at construction and rise by 50 ms per event.
        time += 50;
        // The keyboard modifiers held now are kept, and the mouse buttons are replaced by those
        // given, so release reports no button down.
        component.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p,
                                               juce::ModifierKeys::currentModifiers.withoutMouseButtons().withFlags (buttons.getRawFlags()),
                                               juce::MouseInputSource::defaultPressure,
                                               juce::MouseInputSource::defaultOrientation, time);
    }

    juce::Component& component;
    juce::int64 time = juce::Time::currentTimeMillis();
};

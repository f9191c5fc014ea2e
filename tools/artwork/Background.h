#pragma once

#include "PanelLayout.h"

namespace Art
{

/** The panel behind the controls, 885 x 514, opaque. */
juce::Image drawBackground (const PanelLayout& layout);

} // namespace Art

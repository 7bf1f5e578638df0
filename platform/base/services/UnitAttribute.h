// Attributes of the host's audio unit.
#pragma once

struct UnitAttribute {
  // The host's sample rate in Hz.
  static double sampleRate;
};

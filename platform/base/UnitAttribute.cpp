/*
 * Defines the sample rate UnitAttribute shares, 44100 at the start.
 */
#include "platform/base/UnitAttribute.h"

double UnitAttribute::sampleRate = 44100.0;

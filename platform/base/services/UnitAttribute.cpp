/*
 * Defines the process-wide sample rate, which starts at 44100 Hz.
 */
#include "platform/base/services/UnitAttribute.h"

double UnitAttribute::sampleRate = 44100.0;

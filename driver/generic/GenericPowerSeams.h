#pragma once
// What the plug and play handlers use of the layer's power side.
#include "driver/generic/GenericExtension.h"

// Reads the device's "PowerSettings" and applies it at start.
void GenericApplyPowerSettings(WdmGenericExtension* ext);
// Special files on the device keep it out of idle detection while they last.
void GenericSuspendIdleDetection(WdmGenericExtension* ext);
void GenericResumeIdleDetection(WdmGenericExtension* ext);

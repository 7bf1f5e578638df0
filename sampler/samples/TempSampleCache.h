#pragma once
#include "sampler/samples/SampleObjectList.h"

// The plug-in's one cache of temporary samples: samples read or made by file
// path, or read from a pad, outside any program. Set up empty at load; its
// exit handler deletes what it still holds at unload.
SampleObjectList& TempSampleCache();
void SetUpTempSampleCache();

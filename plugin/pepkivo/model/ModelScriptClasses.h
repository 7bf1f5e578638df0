#pragma once
// The set-up of the data model's script classes, in their order: modules and
// performances, parameters, display value objects,
// banks and presets.
void SetUpModelScriptClasses();

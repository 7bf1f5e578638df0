/*
 * Sets up the script class by passing its names to SetUpScriptClass.
 */
#include "plugin/core/PepKivo.h"

void PepKivo::SetUp() { SetUpScriptClass<PepKivo>("PepKivo", "PepKBasic"); }

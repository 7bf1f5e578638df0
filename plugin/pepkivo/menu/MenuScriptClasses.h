#pragma once
// The set-up of the menus' script classes, in their order: commands, targets
// and handlers, the display, items, lines and pages.
void SetUpMenuScriptClasses();

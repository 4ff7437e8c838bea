// "Configure Controls": both players' actions with their bindings, edited
// by pressing the control to bind.  Options > ConfigureControls opens it,
// and so does a first start (no "tolvena.cfg").
#pragma once

// Runs the dialog over the current bindings.  OK saves them to
// "tolvena_controls.cfg" (a failed save is reported) and reopens the input
// devices with them; Cancel keeps the old ones.  Returns the button that
// closed it.
int ConfigureControls();

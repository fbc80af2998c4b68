#pragma once

class QWidget;

// Closes `window` (as its close button would) when the process receives SIGTERM, SIGINT or
// SIGHUP, so that a setup being ended from outside stops its work and cleans up first.
void CloseOnTerminationSignal(QWidget *window);

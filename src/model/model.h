#pragma once

namespace discon {

// Resets the model records to time 0 with both start flags set, and starts data logging.
void modelInitialize();

// One evaluation: a major step (one fixed step of 0.0125 s) when majorStep is 1, a stage evaluation otherwise.
void modelStep();

// Does nothing: the model keeps running if called again.
void modelTerminate();

}  // namespace discon

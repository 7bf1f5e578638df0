#pragma once
class CParameter;

// An item that shows a parameter and refreshes when the display tells it
// that the parameter changed (the parameter items).
class ParameterWatcher {
 public:
  virtual ~ParameterWatcher() = default;
  virtual void OnParameterChanged(CParameter* parameter) = 0;
};

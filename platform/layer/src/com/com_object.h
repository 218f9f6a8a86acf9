// Reference counting and interface identity shared by the layer's COM objects. Each
// object implements one interface (and IUnknown), counts as a live COM object until its
// last Release, and traces its methods as "Interface::Method".
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "com_internal.h"

namespace w32layer::detail {

template <class Interface>
class ComObject : public Interface {
 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (auto fault = Enter(Method("QueryInterface"), GuidArg(iid))) {
      if (object) *object = nullptr;
      return FaultResult(*fault);
    }
    if (!object) return E_POINTER;
    if (iid != IID_IUnknown && iid != interface_id_) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    ++references_;  // the caller's new reference, not a traced AddRef call
    *object = static_cast<Interface*>(this);
    return S_OK;
  }

  ULONG STDMETHODCALLTYPE AddRef() override {
    Enter(Method("AddRef"));  // cannot fail: a fault is ignored
    return ++references_;
  }

  ULONG STDMETHODCALLTYPE Release() override {
    Enter(Method("Release"));  // cannot fail: a fault is ignored
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ComObject(std::string_view interface_name, const IID& interface_id)
      : interface_name_(interface_name), interface_id_(interface_id) {
    Adjust(Resource::ComObject, +1);
  }
  virtual ~ComObject() { Adjust(Resource::ComObject, -1); }

  // The trace and fault-injection name of one of this interface's methods.
  std::string Method(std::string_view method) const {
    std::string name(interface_name_);
    name += "::";
    name += method;
    return name;
  }

 private:
  std::string_view interface_name_;
  const IID& interface_id_;
  std::atomic<ULONG> references_{1};
};

}  // namespace w32layer::detail

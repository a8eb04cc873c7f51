// Stands in for the external editor in tests: StartEditor fills the slot with a handler
// that answers message code 99 with 7 and sends one request back through the bus.
struct hxMessage;
using BusFn = int (*)(const hxMessage* message, int flags, const char* name);

namespace {
BusFn gBus = nullptr;

int Handler(const hxMessage* message, int flags, const char* name)
{
    const int code = *reinterpret_cast<const int*>(message);
    return code == 99 ? 7 : 0;
}
} // namespace

extern "C" __attribute__((visibility("default"))) void StartEditor(void* window, BusFn bus, BusFn* slot)
{
    gBus = bus;
    *slot = &Handler;
    int hello[2] = {18, 0};
    bus(reinterpret_cast<const hxMessage*>(hello), 0, nullptr);
}

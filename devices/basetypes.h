#pragma once

// The value types of the network and device layer that travel through queued connections and
// invocations. Any program on this layer (the window or a command-line tool) registers them once
// before it starts the network thread.
namespace BaseTypes {

void registerMetaTypes();

}

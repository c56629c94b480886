// A few threads over numbered blocks of work, for the catalogue-wide loops
// of a plan. Each block writes only its own slot, so results do not depend
// on which thread ran what, and a caller joins the slots in block order.
#pragma once

#include <cstddef>
#include <functional>

namespace nocturo::planner {

// The threads ForEachBlock may use besides the caller's: the cores this
// process may run on (taskset, a container's share), less one, and at most
// fifteen. On a busy machine more threads win a plan more of the cores'
// time, and a block is small enough that one held up costs little.
unsigned ExtraWorkers();

// Starts the workers, if they are not running yet, without waiting for
// them: for a caller that knows blocks are coming.
void StartWorkers();

// Whether the workers have been started (by StartWorkers or ForEachBlock):
// for work worth sharing out only where a caller wanted them anyway.
bool WorkersStarted();

// Calls work(b) once for every b in [0, blocks), on this thread and the
// extra workers, and returns when all are done; an exception from a block
// is thrown here. The workers are started on first use and kept, as
// starting them costs about as much as a small loop; a worker joins the
// blocks when it is ready. A call from within a block, or while another
// thread's call runs, works alone.
void ForEachBlock(size_t blocks, const std::function<void(size_t)>& work);

}  // namespace nocturo::planner

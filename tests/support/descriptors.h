#pragma once

namespace zentu::test {

// How many descriptors this process has open, for leak checks before and after a run.
int openDescriptorCount();

} // namespace zentu::test

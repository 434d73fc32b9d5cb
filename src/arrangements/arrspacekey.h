#pragma once
// The Space key of the arrangement lists (the arrangement file window and the factory
// arrangement banks): with the option Auto Program Selection on and neither the arrangement
// editor nor the program editor open, the Program F/User window (opened when it is closed
// and View > Program F/User offers it, else brought to the front) moves its list to the
// program remembered with its key P (AutoPrgNum) and reacts once, as to a click on that row.
// The arrangement list then ignores the click the key raises in it (SkipListClick).
namespace v40 {

void ArrListSpaceKey();

} // namespace v40

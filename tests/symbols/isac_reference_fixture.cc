// Stands in for a library that exports iSAC functions, so the check can be
// shown to catch a deliverable that names one.
extern "C" int NyxFixtureIsac_Referenced(int x) {
  return x + 1;
}
extern "C" int NyxFixtureIsac_Defined(int x) {
  return x + 2;
}

// Refers to one iSAC-named function of the reference fixture and defines
// another under the same name: both must be caught.
extern "C" int NyxFixtureIsac_Referenced(int x);
extern "C" int NyxFixtureIsac_Defined(int x) {
  return NyxFixtureIsac_Referenced(x) * 3;
}

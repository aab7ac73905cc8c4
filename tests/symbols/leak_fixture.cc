namespace rtc {
int LeakedByMistake(int x) {
  return x + 1;
}
}  // namespace rtc

/* Templates with nested brackets for the parser, including a >>> that closes three lists at once. */
template <class T, class U = std::map<int, std::vector<T>>> class Deep : public Base<T> {
  Deep() : _a{1} { run(); }
  friend bool operator==(const Deep&, const Deep&) { return true; }
  std::function<void(int)> f;
  T _a;
};
extern "C" { int g(void); }

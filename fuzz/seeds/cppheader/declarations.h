/*
 * Dense declarations for the parser to read, under the same file name that the cppheader target
 * passes in.
 */
# 1 "/fuzz/header.h"
namespace std __attribute__ ((__visibility__ ("default"))) {
inline namespace __cxx11 { class S; }
enum class E : int { A, B = 2 };
using T = std::vector<int>;
//@ remote
class Svc {
public:
	/// Does it.
	//@ $x={name="X", direction=out}
	virtual void get(int& x, const char* s = "(") = 0;
	union { char b[4]; int i; };
};
}

// The calculator of the remote-call benchmarks, as a Thrift service.
service Calc {
  i32 add(1: i32 a, 2: i32 b)
}

let rec grow s n =
  if n = 0 then s else grow (String.sub s 1 (min 60 (String.length s - 1)) ^ "xy") (n - 1)
let () =
  let total = ref 0 in
  for _ = 1 to 20 do total := !total + String.length (grow "abc" 100000) done;
  print_int !total; print_newline ()

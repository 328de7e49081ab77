// PLACEHOLDER: replaced by the host front ends.

// PLACEHOLDER: replaced by the mode table.
